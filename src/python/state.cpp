// zol_python.common.state: the verified-state items and the state tree.
#include "submodules.h"

namespace zol::py {

void register_state(Module& /*module*/) {}

}  // namespace zol::py

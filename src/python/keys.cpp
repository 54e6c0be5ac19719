// zol_python.common.state.keys: the verified-state keys.
#include "submodules.h"

namespace zol::py {

void register_keys(Module& /*module*/) {}

}  // namespace zol::py

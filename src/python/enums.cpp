// zol_python.common.enums: enumerations shared by requests and state.
#include "submodules.h"

namespace zol::py {

void register_enums(Module& /*module*/) {}

}  // namespace zol::py

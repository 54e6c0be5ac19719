// zol_python.common's own members, registered after its submodules.
#include "submodules.h"

namespace zol::py {

void register_common(Module& module) { module.add_exception("ZolCommonError", ExceptionId::kZolCommon); }

}  // namespace zol::py

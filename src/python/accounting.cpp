// zol_python.common.accounting: mark price metadata.
#include "submodules.h"

namespace zol::py {

void register_accounting(Module& /*module*/) {}

}  // namespace zol::py

// zol_python.common.specs: product specifications.
#include "submodules.h"

namespace zol::py {

void register_specs(Module& /*module*/) {}

}  // namespace zol::py

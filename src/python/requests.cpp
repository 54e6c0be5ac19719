// zol_python.common.requests: operator requests.
#include "submodules.h"

namespace zol::py {

void register_requests(Module& /*module*/) {}

}  // namespace zol::py

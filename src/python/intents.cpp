// zol_python.common.requests.intents: signed client intents.
#include "submodules.h"

namespace zol::py {

void register_intents(Module& /*module*/) {}

}  // namespace zol::py

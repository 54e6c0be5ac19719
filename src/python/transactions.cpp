// zol_python.common.transactions: transaction kind enumerations.
#include "submodules.h"

namespace zol::py {

void register_transactions(Module& /*module*/) {}

}  // namespace zol::py

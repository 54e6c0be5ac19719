// zol_python.decimal: the decimal number type and its exception.
#include "submodules.h"

namespace zol::py {

void register_decimal(Module& module) { module.add_exception("DecimalError", ExceptionId::kDecimal); }

}  // namespace zol::py

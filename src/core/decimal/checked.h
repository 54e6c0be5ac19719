// Checked decimal arithmetic for callers whose operands are trusted state.
//
// Accounting formulas (position profit and loss, mark prices, fees) run on
// amounts the state already holds. A result the decimal type cannot
// represent there means the state is beyond what the exchange can settle,
// so it is a broken invariant, not bad input: these functions throw
// InternalError with a fixed message instead of returning an error value.
// Otherwise they are exactly add, sub, mul and div (arithmetic.h), scale and
// rounding included.
#pragma once

#include "decimal/value.h"

namespace zol::decimal {

// checked_add returns a + b; throws InternalError "Addition overflowed".
Decimal checked_add(Decimal a, Decimal b);

// checked_sub returns a - b; throws InternalError "Subtraction overflowed".
Decimal checked_sub(Decimal a, Decimal b);

// checked_mul returns a * b; throws InternalError "Multiplication overflowed".
Decimal checked_mul(Decimal a, Decimal b);

// checked_div returns a / b; throws InternalError "Division by zero" for a
// zero divisor (whatever its sign or scale) and "Division overflowed" for a
// quotient beyond the type.
Decimal checked_div(Decimal a, Decimal b);

}  // namespace zol::decimal

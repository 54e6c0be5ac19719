// Decimal arithmetic: + - * / %.
//
// Results are exact when they fit; otherwise digits are dropped with
// rounding half to even on the exact value. A zero result is positive except
// where the signs of the operands say otherwise: a sum of two negative zeros,
// a product or quotient of operands of opposite signs, and a remainder of a
// negative dividend keep the sign bit.
//
// Every function is pure and allocation-free; a failure is kMath and leaves
// nothing changed.
#pragma once

#include "decimal/decimal_error.h"
#include "decimal/value.h"

namespace zol::decimal {

// add returns a + b at the larger of the two scales. When the exact mantissa
// exceeds 96 bits, fractional digits are dropped (half to even) until it
// fits; kMath when no fractional digit is left to drop.
[[nodiscard]] DecimalResult<Decimal> add(Decimal a, Decimal b);

// sub returns a - b, as add(a, negate(b)).
[[nodiscard]] DecimalResult<Decimal> sub(Decimal a, Decimal b);

// mul returns a * b at the sum of the scales; beyond 28 places or 96 bits,
// digits are dropped (half to even). kMath when the integer part alone
// exceeds 96 bits.
[[nodiscard]] DecimalResult<Decimal> mul(Decimal a, Decimal b);

// div returns a / b. The quotient starts at scale max(scale(a) - scale(b), 0)
// and gains one digit at a time while a remainder is left, as long as the
// mantissa stays within 96 bits and the scale within 28; the last digit is
// then rounded half to even on the final remainder. Exact quotients carry no
// trailing digits beyond what the operands require (1 / 4 = 0.25), rounded
// ones keep every digit produced. kMath for a zero divisor or a quotient
// whose integer part exceeds 96 bits.
[[nodiscard]] DecimalResult<Decimal> div(Decimal a, Decimal b);

// rem returns a % b exactly at the larger scale, with the sign of the
// dividend (truncated division: -7 % 3 = -1). kMath for a zero divisor.
[[nodiscard]] DecimalResult<Decimal> rem(Decimal a, Decimal b);

}  // namespace zol::decimal

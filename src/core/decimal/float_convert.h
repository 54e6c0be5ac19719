// Conversions between decimals and binary64 floats.
#pragma once

#include "decimal/decimal_error.h"
#include "decimal/value.h"

namespace zol::decimal {

// from_double converts a float. NaN and infinities fail (kInvalidValue); a
// zero gives zero with the float's sign. Otherwise the float's exact binary
// value is rounded half up once to the most fractional digits (at most 28)
// whose mantissa fits 96 bits; then, while fractional digits remain and the
// mantissa is 2^52 or more, one more fractional digit is dropped rounding
// half up; finally trailing fractional zeros are removed. 0.1 gives 0.1 and
// 1/3 gives 0.3333333333333333. A float whose integer part needs more than
// 96 bits fails with kInvalidValue.
[[nodiscard]] DecimalResult<Decimal> from_double(double x);

// to_double returns the binary64 float nearest to the value (ties to even).
double to_double(Decimal d);

}  // namespace zol::decimal

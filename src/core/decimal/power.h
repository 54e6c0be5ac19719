// Decimal power x ** y.
#pragma once

#include "decimal/decimal_error.h"
#include "decimal/value.h"

namespace zol::decimal {

// power returns x ** y, checking in this order: y = 0 gives 1; x = 0 gives 0;
// x = 1 gives 1; y = 1 gives x (all numerically). Otherwise y is normalized:
// an integral y of magnitude above 2^32 - 1 is kMath; an integral y >= 0 is
// computed by repeated squaring with the multiplication rule (least
// significant exponent bit first) and the result normalized; an integral
// y < 0 is 1 / x^|y|. A non-integral y is computed as e^(y * ln|x|) in
// extended precision, converted like a float, with the sign of x. Any
// overflow or division by zero on the way is kMath.
[[nodiscard]] DecimalResult<Decimal> power(Decimal x, Decimal y);

}  // namespace zol::decimal

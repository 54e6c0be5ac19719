/*
 * Wraps add, sub, mul and div so that a failed result calls internal_failure with a fixed message
 * instead of returning an error. checked_div checks the divisor first.
 */
#include "decimal/checked.h"

#include "base/internal_error.h"
#include "decimal/arithmetic.h"

namespace zol::decimal {

Decimal checked_add(Decimal a, Decimal b) {
  const DecimalResult<Decimal> r = add(a, b);
  if (!r) internal_failure("Addition overflowed");
  return *r;
}

Decimal checked_sub(Decimal a, Decimal b) {
  const DecimalResult<Decimal> r = sub(a, b);
  if (!r) internal_failure("Subtraction overflowed");
  return *r;
}

Decimal checked_mul(Decimal a, Decimal b) {
  const DecimalResult<Decimal> r = mul(a, b);
  if (!r) internal_failure("Multiplication overflowed");
  return *r;
}

Decimal checked_div(Decimal a, Decimal b) {
  // Checked before div, since div reports a zero divisor with the same kMath kind as an overflow.
  if (b.is_zero()) internal_failure("Division by zero");
  const DecimalResult<Decimal> r = div(a, b);
  if (!r) internal_failure("Division overflowed");
  return *r;
}

}  // namespace zol::decimal

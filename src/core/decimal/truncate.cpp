/*
 * Truncates decimals toward zero by dividing the mantissa by a power of ten, either down to a
 * given number of places (quantize) or to an integer.
 */
#include "decimal/truncate.h"

namespace zol::decimal {

Decimal quantize(Decimal d, std::uint32_t precision) {
  const std::uint32_t scale = d.scale();
  if (scale <= precision) return d;
  if (d.is_zero()) return Decimal::from_parts_unchecked(0, precision, d.negative());
  const u128 m = d.mantissa() / detail::pow10(scale - precision);
  // The sign is kept only when something non-zero remains.
  return Decimal::from_parts_unchecked(m, precision, m != 0 && d.negative());
}

i128 truncate_to_int(Decimal d) {
  const auto m = static_cast<i128>(d.mantissa() / detail::pow10(d.scale()));
  return d.negative() ? -m : m;
}

}  // namespace zol::decimal

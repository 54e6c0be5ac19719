/*
 * Converts between decimal token amounts and integer grain counts by scaling by 10^places:
 * to_grains multiplies and truncates, while from_grains uses the integer as the mantissa at that
 * scale.
 */
#include "decimal/grains.h"

#include "base/internal_error.h"
#include "decimal/arithmetic.h"
#include "decimal/truncate.h"

namespace zol::decimal {

DecimalResult<u128> to_grains(Decimal d, Grain grain) {
  const auto places = static_cast<unsigned>(grain);
  const DecimalResult<Decimal> product =
      mul(d, Decimal::from_parts_unchecked(detail::pow10(places), 0, false));
  if (!product) internal_failure("Multiplication overflowed");
  // The product is computed before the sign is checked, so a negative value whose product
  // overflows throws rather than failing with kCastU128.
  if (d.negative()) return fail(DecimalErrorKind::kCastU128);
  return static_cast<u128>(truncate_to_int(*product));
}

Result<Decimal> from_grains(u128 u, Grain grain) {
  if (u >> 127 != 0) return std::unexpected(Error::try_from_int());
  internal_check(u <= kMaxMantissa, "grain amount below 2^96");
  return Decimal::from_parts_unchecked(u, static_cast<std::uint32_t>(grain), false);
}

}  // namespace zol::decimal

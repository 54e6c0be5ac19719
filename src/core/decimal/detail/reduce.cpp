#include "decimal/detail/reduce.h"

#include <algorithm>

namespace zol::decimal::detail {

bool reduce_half_even(U192 n, std::uint32_t scale, bool negative, Decimal* out) {
  unsigned k = scale > kMaxScale ? scale - kMaxScale : 0;
  // Every k <= (width - 97) * log10(2) leaves at least 2^96: skip those.
  const unsigned width = n.bit_width();
  if (width > 97) k = std::max(k, (width - 97) * 30103u / 100000u);
  for (;; ++k) {
    if (k > scale) return false;
    U192 q = n;
    const Half half = k == 0 ? Half::kBelow : drop_digits(q, k);
    if (!q.fits_mantissa()) continue;
    u128 m = q.low128();
    if (half == Half::kAbove || (half == Half::kExact && (m & 1) != 0)) {
      if (++m > kMaxMantissa) continue;  // rounded up to 2^96: drop one more digit
    }
    *out = Decimal::from_parts_unchecked(m, scale - k, negative);
    return true;
  }
}

}  // namespace zol::decimal::detail

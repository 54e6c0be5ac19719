#include "decimal/float_convert.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "decimal/format.h"

namespace zol::decimal {

using detail::U192;

namespace {

constexpr u128 kFloatPrecisionLimit = u128(1) << 52;

// scaled_half_up returns round_half_up(m * 10^s / 2^k) for k >= 1, m < 2^53.
U192 scaled_half_up(std::uint64_t m, unsigned s, unsigned k) {
  const U192 n = detail::mul_pow10(m, s);  // below 2^147
  if (k > 147) return U192{};
  // Shift right by k, remembering the last bit shifted out.
  U192 q;
  const unsigned limb = k / 64, bit = k % 64;
  for (unsigned i = 0; i + limb < 3; ++i) {
    std::uint64_t v = n.w[i + limb] >> bit;
    if (bit != 0 && i + limb + 1 < 3) v |= n.w[i + limb + 1] << (64 - bit);
    q.w[i] = v;
  }
  const unsigned half_bit = k - 1;
  if ((n.w[half_bit / 64] >> (half_bit % 64)) & 1) q.add(U192::from(1));
  return q;
}

}  // namespace

DecimalResult<Decimal> from_double(double x) {
  if (!std::isfinite(x)) return fail(DecimalErrorKind::kInvalidValue);
  const bool negative = std::signbit(x);
  if (x == 0) return Decimal::from_parts_unchecked(0, 0, negative);
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const int biased = int((bits >> 52) & 0x7FF);
  std::uint64_t m = bits & ((std::uint64_t(1) << 52) - 1);
  int e2;
  if (biased == 0) {
    e2 = -1074;  // subnormal
  } else {
    m |= std::uint64_t(1) << 52;
    e2 = biased - 1075;
  }
  const int tz = std::countr_zero(m);
  m >>= tz;
  e2 += tz;
  // |x| = m * 2^e2 with m odd.
  if (e2 >= 0) {
    if (unsigned(std::bit_width(m)) + unsigned(e2) > 96) {
      return fail(DecimalErrorKind::kInvalidValue);
    }
    return Decimal::from_parts_unchecked(u128(m) << e2, 0, negative);
  }
  const auto k = unsigned(-e2);
  // The most places whose rounded mantissa still fits; at scale 0 it always
  // does, since a float with a fraction is below 2^53.
  u128 q = 0;
  // |x| >= 2^(width - 1 - k), so no scale of (97 - width + k) * log10(2) or
  // more can fit; start just below that bound.
  const unsigned width = unsigned(std::bit_width(m));
  const unsigned bound = (97 - width + k) * 30103u / 100000u + 1;
  unsigned scale = bound < kMaxScale ? bound : kMaxScale;
  for (;; --scale) {
    const U192 r = scaled_half_up(m, scale, k);
    if (r.fits_mantissa()) {
      q = r.low128();
      break;
    }
  }
  while (scale > 0 && q >= kFloatPrecisionLimit) {
    if ((q >> 64) == 0) {
      auto q64 = static_cast<std::uint64_t>(q);
      const std::uint64_t digit = q64 % 10;
      q = q64 / 10 + (digit >= 5 ? 1 : 0);
    } else {
      const std::uint64_t digit = detail::divmod_u64(q, 10);
      if (digit >= 5) ++q;
    }
    --scale;
  }
  return normalize(Decimal::from_parts_unchecked(q, scale, negative)).with_sign(negative);
}

double to_double(Decimal d) {
  // "<digits>e-<scale>" is read back with correct rounding.
  char buf[48];
  std::size_t n = format_u128(d.mantissa(), buf);
  buf[n++] = 'e';
  buf[n++] = '-';
  n += std::size_t(std::to_chars(buf + n, buf + sizeof buf, d.scale()).ptr - (buf + n));
  double v = 0;
  std::from_chars(buf, buf + n, v);
  return d.negative() ? -v : v;
}

}  // namespace zol::decimal

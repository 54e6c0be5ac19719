/*
 * Implements the out-of-line Decimal operations: checked construction, normalization, numeric
 * ordering, integer conversion and the integral test. compare treats every zero as sign 0 and
 * orders by sign first. It compares magnitudes only when both signs agree and are non-zero, and
 * reverses the result for negatives. compare_magnitudes lines up the scales by raising the
 * smaller-scale mantissa, and uses kMaxBeforeShift to detect when that product would exceed every
 * mantissa.
 */
#include "decimal/value.h"

#include "base/internal_error.h"

namespace zol::decimal {


Decimal Decimal::from_parts(u128 mantissa, std::uint32_t scale, bool negative) {
  internal_check(mantissa <= kMaxMantissa, "decimal mantissa fits 96 bits");
  internal_check(scale <= kMaxScale, "decimal scale <= 28");
  return from_parts_unchecked(mantissa, scale, negative);
}

Decimal normalize(Decimal d) {
  if (d.is_zero()) return kZero;
  u128 m = d.mantissa();
  std::uint32_t s = d.scale();
  if (s == 0) return d;
  // A mantissa below 2^64 strips zeros with 64-bit division, which avoids the wider 128-bit
  // division.
  if (m >> 64 == 0) {
    auto m64 = static_cast<std::uint64_t>(m);
    // With no trailing zero the original value is returned as is.
    if (m64 % 10 != 0) return d;
    // Example: 1200 at scale 3 (1.200) becomes 12 at scale 1; the s > 0 test keeps integer zeros
    // such as 10 at scale 0.
    while (s > 0 && m64 % 10 == 0) {
      m64 /= 10;
      --s;
    }
    m = m64;
  } else {
    if (m % 10 != 0) return d;
    while (s > 0 && m % 10 == 0) {
      m /= 10;
      --s;
    }
  }
  return Decimal::from_parts_unchecked(m, s, d.negative());
}

namespace {

// compare_magnitudes orders |a| and |b|.
std::strong_ordering compare_magnitudes(Decimal a, Decimal b) {
  const u128 ma = a.mantissa(), mb = b.mantissa();
  const std::uint32_t sa = a.scale(), sb = b.scale();
  if (sa == sb) return ma <=> mb;
  // Bring the operand with the smaller scale up to the larger one.
  if (sa < sb) {
    const unsigned k = sb - sa;
    if (ma <= detail::kMaxBeforeShift[k]) return ma * detail::pow10(k) <=> mb;
    // The shifted mantissa cannot be held, so the operand with the smaller scale has the larger
    // magnitude.
    return std::strong_ordering::greater;  // ma * 10^k exceeds every mantissa
  }
  const unsigned k = sa - sb;
  if (mb <= detail::kMaxBeforeShift[k]) return ma <=> mb * detail::pow10(k);
  return std::strong_ordering::less;
}

int sign_of(Decimal d) { return d.is_zero() ? 0 : (d.negative() ? -1 : 1); }

}  // namespace

std::strong_ordering compare(Decimal a, Decimal b) {
  const int sa = sign_of(a), sb = sign_of(b);
  if (sa != sb || sa == 0) return sa <=> sb;
  const std::strong_ordering m = compare_magnitudes(a, b);
  // For negatives the larger magnitude is the smaller number, so 0 <=> m reverses the magnitude
  // order.
  return sa > 0 ? m : 0 <=> m;
}

Decimal from_int64(std::int64_t v) {
  const bool negative = v < 0;
  // Unsigned subtraction keeps INT64_MIN defined: its magnitude 2^63 fits a uint64.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(v)
                                           : static_cast<std::uint64_t>(v);
  return Decimal::from_parts_unchecked(magnitude, 0, negative);
}

Decimal from_int128(i128 v) {
  const bool negative = v < 0;
  const u128 magnitude = negative ? u128(0) - static_cast<u128>(v) : static_cast<u128>(v);
  internal_check(magnitude <= kMaxMantissa, "integer magnitude below 2^96 for decimal");
  return Decimal::from_parts_unchecked(magnitude, 0, negative);
}

bool is_integral(Decimal d) {
  const std::uint32_t s = d.scale();
  // Example: 2.50 is 250 at scale 2; 250 % 100 is 50, so it is not integral.
  return s == 0 || d.mantissa() % detail::pow10(s) == 0;
}

}  // namespace zol::decimal

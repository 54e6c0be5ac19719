#include "decimal/arithmetic.h"

#include <algorithm>

#include "decimal/detail/reduce.h"

namespace zol::decimal {

using detail::kMaxBeforeShift;
using detail::pow10;
using detail::U192;

namespace {

// scale_up returns m * 10^k (m < 2^96, k <= 28) exactly.
U192 scale_up(u128 m, unsigned k) {
  if (k == 0) return U192::from(m);
  if ((m >> 64) == 0 && k <= 19) return U192::from(m * detail::kPow10[k]);
  return detail::mul_pow10(m, k);
}

// add_aligned returns (-1)^na * ma + (-1)^nb * mb, both mantissas at `scale`.
DecimalResult<Decimal> add_aligned(U192 ma, bool na, U192 mb, bool nb, std::uint32_t scale) {
  U192 sum;
  bool negative;
  if (na == nb) {
    sum = ma;
    sum.add(mb);
    negative = na;
  } else if (ma >= mb) {
    sum = ma;
    sum.sub(mb);
    negative = na;
  } else {
    sum = mb;
    sum.sub(ma);
    negative = nb;
  }
  // An exact zero is positive unless both addends carried the sign.
  if (sum.is_zero()) return Decimal::from_parts_unchecked(0, scale, na && nb);
  if (sum.fits_mantissa()) return Decimal::from_parts_unchecked(sum.low128(), scale, negative);
  Decimal out;
  if (!detail::reduce_half_even(sum, scale, negative, &out)) return fail(DecimalErrorKind::kMath);
  return out;
}

}  // namespace

DecimalResult<Decimal> add(Decimal a, Decimal b) {
  const std::uint32_t sa = a.scale(), sb = b.scale();
  const bool na = a.negative(), nb = b.negative();
  // Fast path: same scale, mantissas small enough for u128 arithmetic.
  if (sa == sb) {
    const u128 ma = a.mantissa(), mb = b.mantissa();
    if (na == nb) {
      const u128 sum = ma + mb;
      if (sum <= kMaxMantissa) return Decimal::from_parts_unchecked(sum, sa, na);
    } else {
      if (ma > mb) return Decimal::from_parts_unchecked(ma - mb, sa, na);
      if (mb > ma) return Decimal::from_parts_unchecked(mb - ma, sa, nb);
      return Decimal::from_parts_unchecked(0, sa, false);
    }
  }
  const std::uint32_t scale = std::max(sa, sb);
  // Fast path: the operand with the smaller scale is below 2^64 and gains at
  // most 19 digits, so both aligned mantissas stay below 2^128 - 2^96.
  const u128 ma = a.mantissa(), mb = b.mantissa();
  const unsigned k = scale - std::min(sa, sb);
  const u128 low = sa < sb ? ma : mb;
  if ((low >> 64) == 0 && k <= 19) {
    const u128 scaled = low * detail::kPow10[k];
    const u128 x = sa < sb ? scaled : ma, y = sa < sb ? mb : scaled;
    if (x <= kMaxMantissa && y <= kMaxMantissa) {
      if (na == nb) {
        const u128 sum = x + y;
        if (sum <= kMaxMantissa) return Decimal::from_parts_unchecked(sum, scale, na);
      } else if (x != y) {
        return x > y ? Decimal::from_parts_unchecked(x - y, scale, na)
                     : Decimal::from_parts_unchecked(y - x, scale, nb);
      } else {
        return Decimal::from_parts_unchecked(0, scale, false);
      }
    }
  }
  return add_aligned(scale_up(a.mantissa(), scale - sa), na, scale_up(b.mantissa(), scale - sb),
                     nb, scale);
}

DecimalResult<Decimal> sub(Decimal a, Decimal b) { return add(a, negate(b)); }

DecimalResult<Decimal> mul(Decimal a, Decimal b) {
  const bool negative = a.negative() != b.negative();
  const std::uint32_t scale = a.scale() + b.scale();
  const u128 ma = a.mantissa(), mb = b.mantissa();
  if (((ma | mb) >> 64) == 0) {
    const u128 p = ma * mb;
    if (p <= kMaxMantissa && scale <= kMaxScale) {
      return Decimal::from_parts_unchecked(p, scale, negative);
    }
  }
  Decimal out;
  if (!detail::reduce_half_even(detail::mul_wide(ma, mb), scale, negative, &out)) {
    return fail(DecimalErrorKind::kMath);
  }
  return out;
}

namespace {

// Largest number of digits by which a remainder below `divisor` can be
// multiplied without leaving u128.
unsigned chunk_limit(u128 divisor) { return (divisor >> 64) == 0 ? 19 : 9; }

// divide_in_place replaces n by n / d and returns n % d; uses the 128-by-64
// hardware division when the divisor allows it.
u128 divide_in_place(u128& n, u128 d) {
  if ((d >> 64) == 0) {
    const auto d64 = static_cast<std::uint64_t>(d);
    const auto hi = static_cast<std::uint64_t>(n >> 64);
    if (hi < d64) {  // the quotient fits 64 bits: one hardware division
      std::uint64_t r;
      n = detail::div_128_by_64(hi, static_cast<std::uint64_t>(n), d64, &r);
      return r;
    }
    return detail::divmod_u64(n, d64);
  }
  const u128 r = n % d;
  n /= d;
  return r;
}

// extend_exact appends exactly k quotient digits: q = q * 10^k + r * 10^k / d.
// Returns false when the quotient would exceed 96 bits.
bool extend_exact(u128& q, u128& r, u128 d, unsigned k) {
  while (k > 0) {
    const unsigned c = std::min(k, chunk_limit(d));
    if (q > kMaxBeforeShift[c]) return false;
    u128 t = r * pow10(c);
    const u128 tail_rem = divide_in_place(t, d);
    const u128 next = q * pow10(c) + t;
    if (next > kMaxMantissa) return false;
    q = next;
    r = tail_rem;
    k -= c;
  }
  return true;
}

}  // namespace

DecimalResult<Decimal> div(Decimal a, Decimal b) {
  if (b.is_zero()) return fail(DecimalErrorKind::kMath);
  const bool negative = a.negative() != b.negative();
  const u128 d = b.mantissa();
  const int start_scale = int(a.scale()) - int(b.scale());
  u128 q, r;
  if (((a.mantissa() | d) >> 64) == 0) {
    const auto n64 = static_cast<std::uint64_t>(a.mantissa());
    const auto d64 = static_cast<std::uint64_t>(d);
    q = n64 / d64;
    r = n64 % d64;
  } else {
    q = a.mantissa() / d;
    r = a.mantissa() % d;
  }
  std::uint32_t scale = 0;
  if (start_scale < 0) {
    if (!extend_exact(q, r, d, unsigned(-start_scale))) return fail(DecimalErrorKind::kMath);
  } else {
    scale = std::uint32_t(start_scale);
  }
  // Extend digit by digit while a remainder is left; several digits are
  // produced per step, and zeros past an exact end are removed again, which
  // yields exactly the digits of the one-digit-at-a-time rule.
  while (r != 0 && scale < kMaxScale) {
    unsigned c = std::min(kMaxScale - scale, chunk_limit(d));
    if (q != 0) {
      // q >= 2^(width-1): no c of (97 - width) * log10(2) or more digits fits.
      const unsigned bound = (97 - detail::bit_width(q)) * 30103u / 100000u + 1;
      c = std::min(c, bound);
      while (c > 0 && q > kMaxBeforeShift[c]) --c;
    }
    if (c == 0) break;
    u128 t = r * pow10(c);
    u128 tail_rem = divide_in_place(t, d);  // t becomes the next c digits (< 10^c)
    bool full = false;                      // the next digit would leave 96 bits
    if (q * pow10(c) + t > kMaxMantissa) {
      // c - 1 digits always fit: q * 10^(c-1) plus a (c-1)-digit tail stays
      // below (q + 1) * 10^(c-1) <= 2^96 / 10 + 10^(c-1).
      if (--c == 0) break;
      t = r * pow10(c);
      tail_rem = divide_in_place(t, d);
      full = true;
    }
    auto digits = static_cast<std::uint64_t>(t);
    r = tail_rem;
    if (r == 0) {
      // The expansion ended inside this step, on a non-zero digit: drop the
      // zeros after it, which the one-digit rule would never have produced.
      while (digits % 10 == 0) {
        digits /= 10;
        --c;
      }
    }
    q = q * pow10(c) + digits;
    scale += c;
    if (full) break;
  }
  if (r != 0) {
    // r < d < 2^96, so 2r fits.
    const u128 twice = r * 2;
    if (twice > d || (twice == d && (q & 1) != 0)) {
      ++q;
      if (q > kMaxMantissa) {
        if (scale == 0) return fail(DecimalErrorKind::kMath);
        q = (q + 5) / 10;  // q was 2^96: drop one more digit, which is 6
        --scale;
      }
    }
  }
  return Decimal::from_parts_unchecked(q, scale, negative);
}

DecimalResult<Decimal> rem(Decimal a, Decimal b) {
  if (b.is_zero()) return fail(DecimalErrorKind::kMath);
  const std::uint32_t sa = a.scale(), sb = b.scale();
  const std::uint32_t scale = std::max(sa, sb);
  const u128 ma = a.mantissa(), mb = b.mantissa();
  u128 r;
  if (sa == sb) {
    r = ma % mb;
  } else if (sa < sb) {
    // (ma * 10^k) mod mb, digits appended in chunks that keep r * 10^c in u128.
    unsigned k = sb - sa;
    r = ma % mb;
    while (k > 0 && r != 0) {
      const unsigned c = std::min(k, chunk_limit(mb));
      r = (r * pow10(c)) % mb;
      k -= c;
    }
  } else {
    const unsigned k = sa - sb;
    if (mb > kMaxBeforeShift[k]) {
      r = ma;  // the scaled divisor exceeds every mantissa
    } else {
      r = ma % (mb * pow10(k));
    }
  }
  return Decimal::from_parts_unchecked(r, scale, a.negative());
}

}  // namespace zol::decimal

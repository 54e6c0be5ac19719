// Wide unsigned integers for exact decimal arithmetic.
//
// Mantissas are at most 96 bits; exact intermediate results (a mantissa
// scaled by up to 10^28, or the product of two mantissas) need at most 192.
// `u128` holds the fast cases, `U192` the rest. Only the few operations the
// decimal algorithms need are provided; none of them allocates.
#pragma once

#include <array>
#include <bit>
#include <compare>
#include <cstdint>

#include "base/int128.h"

namespace zol::decimal::detail {

using u128 = zol::UInt128;
using i128 = zol::Int128;

inline constexpr u128 kMantissaLimit = u128(1) << 96;  // first value that does not fit
inline constexpr u128 kMaxMantissa = kMantissaLimit - 1;

// kPow10[k] = 10^k for k = 0..19 (10^19 is the largest power below 2^64).
inline constexpr std::array<std::uint64_t, 20> kPow10 = [] {
  std::array<std::uint64_t, 20> t{};
  std::uint64_t v = 1;
  for (auto& x : t) {
    x = v;
    v *= 10;
  }
  return t;
}();

// pow10(k) = 10^k for k = 0..38.
constexpr u128 pow10(unsigned k) {
  return k < 20 ? u128(kPow10[k]) : u128(kPow10[19]) * kPow10[k - 19];
}

// kMaxBeforeShift[k] is the largest mantissa m with m * 10^k <= kMaxMantissa.
inline constexpr std::array<u128, 30> kMaxBeforeShift = [] {
  std::array<u128, 30> t{};
  for (unsigned k = 0; k < t.size(); ++k) t[k] = kMaxMantissa / pow10(k);
  return t;
}();

constexpr unsigned bit_width(u128 v) {
  const auto hi = static_cast<std::uint64_t>(v >> 64);
  return hi != 0 ? 64 + unsigned(std::bit_width(hi))
                 : unsigned(std::bit_width(static_cast<std::uint64_t>(v)));
}

// div_128_by_64 divides hi:lo by d and stores the remainder; requires hi < d,
// which guarantees the quotient fits 64 bits.
inline std::uint64_t div_128_by_64(std::uint64_t hi, std::uint64_t lo, std::uint64_t d,
                                   std::uint64_t* rem) {
#if defined(__x86_64__)
  std::uint64_t q, r;
  __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d));
  *rem = r;
  return q;
#else
  const u128 n = (u128(hi) << 64) | lo;
  *rem = static_cast<std::uint64_t>(n % d);
  return static_cast<std::uint64_t>(n / d);
#endif
}

// divmod_u64 divides `v` in place by d (non-zero) and returns the remainder.
inline std::uint64_t divmod_u64(u128& v, std::uint64_t d) {
  const auto hi = static_cast<std::uint64_t>(v >> 64);
  const auto lo = static_cast<std::uint64_t>(v);
  std::uint64_t r;
  const std::uint64_t qh = div_128_by_64(0, hi, d, &r);
  const std::uint64_t ql = div_128_by_64(r, lo, d, &r);
  v = (u128(qh) << 64) | ql;
  return r;
}

// U192: an unsigned 192-bit integer, limbs least significant first.
struct U192 {
  std::array<std::uint64_t, 3> w{};

  static constexpr U192 from(u128 v) {
    return U192{{static_cast<std::uint64_t>(v), static_cast<std::uint64_t>(v >> 64), 0}};
  }
  constexpr bool is_zero() const { return (w[0] | w[1] | w[2]) == 0; }
  constexpr bool fits_u128() const { return w[2] == 0; }
  constexpr bool fits_mantissa() const { return w[2] == 0 && (w[1] >> 32) == 0; }
  constexpr u128 low128() const { return (u128(w[1]) << 64) | w[0]; }
  constexpr bool odd() const { return (w[0] & 1) != 0; }

  constexpr unsigned bit_width() const {
    if (w[2] != 0) return 128 + unsigned(std::bit_width(w[2]));
    return detail::bit_width(low128());
  }

  // mul_u64 multiplies in place; the caller guarantees the product fits.
  constexpr void mul_u64(std::uint64_t m) {
    u128 carry = 0;
    for (auto& limb : w) {
      const u128 p = u128(limb) * m + carry;
      limb = static_cast<std::uint64_t>(p);
      carry = p >> 64;
    }
  }

  // divmod_u64 divides in place by d (non-zero) and returns the remainder.
  std::uint64_t divmod_u64(std::uint64_t d) {
    std::uint64_t r = 0;
    for (int i = 2; i >= 0; --i) w[i] = div_128_by_64(r, w[i], d, &r);
    return r;
  }

  constexpr void add(const U192& o) {
    u128 carry = 0;
    for (int i = 0; i < 3; ++i) {
      const u128 s = u128(w[i]) + o.w[i] + carry;
      w[i] = static_cast<std::uint64_t>(s);
      carry = s >> 64;
    }
  }

  // sub subtracts `o`, which must not exceed *this.
  constexpr void sub(const U192& o) {
    std::uint64_t borrow = 0;
    for (int i = 0; i < 3; ++i) {
      const std::uint64_t a = w[i], b = o.w[i];
      const std::uint64_t d = a - b - borrow;
      borrow = (a < b || (a == b && borrow)) ? 1 : 0;
      w[i] = d;
    }
  }

  constexpr std::strong_ordering operator<=>(const U192& o) const {
    for (int i = 2; i >= 0; --i)
      if (w[i] != o.w[i]) return w[i] <=> o.w[i];
    return std::strong_ordering::equal;
  }
  constexpr bool operator==(const U192&) const = default;
};

// mul_wide returns a * b exactly; both must be below 2^96.
constexpr U192 mul_wide(u128 a, u128 b) {
  const auto a0 = static_cast<std::uint64_t>(a), b0 = static_cast<std::uint64_t>(b);
  const auto a1 = static_cast<std::uint64_t>(a >> 64), b1 = static_cast<std::uint64_t>(b >> 64);
  U192 r = U192::from(u128(a0) * b0);
  // The cross terms are below 2^96 and the high term below 2^64.
  U192 cross = U192::from(u128(a0) * b1 + u128(a1) * b0);
  cross = U192{{0, cross.w[0], cross.w[1]}};
  r.add(cross);
  r.w[2] += a1 * b1;
  return r;
}

// mul_pow10 returns m * 10^k exactly; m < 2^96 and k <= 28.
constexpr U192 mul_pow10(u128 m, unsigned k) { return mul_wide(m, pow10(k)); }

// Comparison of a dropped part with half a unit of the last kept digit.
enum class Half : std::uint8_t { kBelow, kExact, kAbove };

// drop_digits divides `n` in place by 10^k (k >= 1) and reports how the
// dropped part compares with one half of the new last unit.
inline Half drop_digits(U192& n, unsigned k) {
  bool sticky = false;
  unsigned rest = k - 1;
  while (rest > 0) {
    const unsigned c = rest < 19 ? rest : 19;
    sticky |= n.divmod_u64(kPow10[c]) != 0;
    rest -= c;
  }
  const std::uint64_t digit = n.divmod_u64(10);
  if (digit != 5) return digit > 5 ? Half::kAbove : Half::kBelow;
  return sticky ? Half::kAbove : Half::kExact;
}

}  // namespace zol::decimal::detail

// Decimal: the fixed-point number every amount, price and fee is made of.
//
// A value is (sign, mantissa, scale) and means (-1)^sign * mantissa *
// 10^-scale, with a 96-bit unsigned mantissa and a scale of 0..28. The
// representation is not unique: 1.5 and 1.50 are different representations
// of one number. Operations keep the scale they produce and text output shows
// it, while comparison and hashing look only at the number. A zero may carry
// the sign bit.
//
// `Decimal` is 16 bytes, trivially copyable, and is passed by value. Its
// fields are private because the mantissa and scale bounds are invariants;
// every constructor below establishes them.
#pragma once

#include <compare>
#include <cstdint>

#include "decimal/detail/wide.h"

namespace zol::decimal {

using detail::i128;
using detail::u128;

inline constexpr std::uint32_t kMaxScale = 28;
inline constexpr u128 kMaxMantissa = detail::kMaxMantissa;  // 2^96 - 1

class Decimal {
 public:
  // The default value is zero with scale 0.
  constexpr Decimal() = default;

  // from_parts_unchecked builds a value whose bounds the caller has already
  // established: mantissa <= kMaxMantissa and scale <= kMaxScale.
  static constexpr Decimal from_parts_unchecked(u128 mantissa, std::uint32_t scale,
                                                bool negative) {
    Decimal d;
    d.lo_ = static_cast<std::uint64_t>(mantissa);
    d.hi_ = static_cast<std::uint32_t>(mantissa >> 64);
    d.flags_ = (scale << 16) | (negative ? kSignBit : 0u);
    return d;
  }

  // from_parts builds a value; a mantissa above kMaxMantissa or a scale above
  // kMaxScale throws InternalError.
  static Decimal from_parts(u128 mantissa, std::uint32_t scale, bool negative);

  constexpr u128 mantissa() const { return (u128(hi_) << 64) | lo_; }
  constexpr std::uint32_t scale() const { return (flags_ >> 16) & 0xFF; }
  constexpr bool negative() const { return (flags_ & kSignBit) != 0; }
  constexpr bool is_zero() const { return (lo_ | hi_) == 0; }

  // Mantissa words as the serialized state lays them out.
  constexpr std::uint64_t mantissa_low64() const { return lo_; }
  constexpr std::uint32_t mantissa_high32() const { return hi_; }
  // flags is the state's flags word: scale in bits 16..23, sign in bit 31.
  constexpr std::uint32_t flags() const { return flags_; }

  constexpr Decimal with_sign(bool negative) const {
    Decimal d = *this;
    d.flags_ = (flags_ & ~kSignBit) | (negative ? kSignBit : 0u);
    return d;
  }

 private:
  static constexpr std::uint32_t kSignBit = 0x80000000u;

  std::uint64_t lo_ = 0;     // mantissa bits 0..63
  std::uint32_t hi_ = 0;     // mantissa bits 64..95
  std::uint32_t flags_ = 0;  // scale << 16 | sign << 31
};

static_assert(sizeof(Decimal) == 16);

inline constexpr Decimal kZero{};
inline constexpr Decimal kOne = Decimal::from_parts_unchecked(1, 0, false);

// negate flips the sign bit, zero included; abs clears it.
constexpr Decimal negate(Decimal d) { return d.with_sign(!d.negative()); }
constexpr Decimal abs(Decimal d) { return d.with_sign(false); }

// normalize removes trailing fractional zeros; a zero becomes positive zero
// with scale 0.
Decimal normalize(Decimal d);

// compare orders two values by number: scale and the sign of zero do not
// matter (1.0 == 1, -0 == 0).
std::strong_ordering compare(Decimal a, Decimal b);

inline bool operator==(Decimal a, Decimal b) { return compare(a, b) == 0; }
inline std::strong_ordering operator<=>(Decimal a, Decimal b) { return compare(a, b); }

// same_representation is true when sign, mantissa and scale are all equal.
constexpr bool same_representation(Decimal a, Decimal b) {
  return a.flags() == b.flags() && a.mantissa() == b.mantissa();
}

// from_int64 returns v at scale 0; every int64 fits.
Decimal from_int64(std::int64_t v);

// from_int128 returns v at scale 0. A magnitude of 2^96 or more cannot be
// represented and throws InternalError.
Decimal from_int128(i128 v);

// is_integral is true when the value has no non-zero fractional digit.
bool is_integral(Decimal d);

}  // namespace zol::decimal

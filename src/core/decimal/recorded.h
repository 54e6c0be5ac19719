// Recorded amounts: the decimals held in the verified state and hashed.
//
// `UnscaledI128` is a decimal with at most 6 fractional digits, normalized
// (no trailing fractional zero; zero is positive with scale 0) and not above
// the recorded maximum 79228162514264337593543.950335 (2^96 - 1 at scale 6).
// There is no lower bound. Its scaled forms carry value * 10^6 as an integer:
// unsigned in EIP-712 messages, and as the signed `I128` word in leaf
// encodings (byte 15 the sign, bytes 16..31 the magnitude).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "decimal/value.h"

namespace zol::decimal {

inline constexpr std::uint32_t kRecordedScale = 6;
inline constexpr Decimal kRecordedMax =
    Decimal::from_parts_unchecked(kMaxMantissa, kRecordedScale, false);

class UnscaledI128 {
 public:
  // The default amount is zero.
  constexpr UnscaledI128() = default;

  // record returns the recorded amount of `d`: a value above the recorded
  // maximum is replaced by it (with a trace event "<text> would cause
  // overflow when scaling and then unscaling"), then truncated toward zero to
  // 6 places, then normalized. 1.23456789 -> 1.234567, -1.2345678 ->
  // -1.234567, 2.500000 -> 2.5, 0.0000001 -> 0. Idempotent.
  static UnscaledI128 record(Decimal d);

  constexpr Decimal value() const { return value_; }

  friend bool operator==(UnscaledI128 a, UnscaledI128 b) {
    return same_representation(a.value_, b.value_);
  }

 private:
  explicit constexpr UnscaledI128(Decimal d) : value_(d) {}
  Decimal value_;  // invariant: see the header comment
};

// I128: a recorded amount as sign and magnitude * 10^6.
struct I128 {
  u128 magnitude = 0;  // |value| * 10^6, below 2^116
  bool negative = false;

  friend bool operator==(const I128&, const I128&) = default;
};

using AbiWord = std::array<std::uint8_t, 32>;

// to_unsigned_scaled returns value * 10^6 (zero gives 0) and emits the trace
// event "Converted to unscale: <mantissa>". A negative amount throws
// InternalError "Negatives don't scale into unsigned: <text>".
u128 to_unsigned_scaled(UnscaledI128 amount);

// from_unsigned_scaled returns the recorded amount of n * 10^-6; n above
// 2^96 - 1 gives the recorded maximum. Emits a trace event naming n and 6.
UnscaledI128 from_unsigned_scaled(u128 n);

// to_i128 records the amount again, then splits it into its sign bit and the
// unsigned scaled form of its absolute value.
I128 to_i128(UnscaledI128 amount);

// to_abi_word returns the uint256 word: bytes 0..14 zero, byte 15 = 1 when
// negative, bytes 16..31 the magnitude big-endian.
AbiWord to_abi_word(I128 value);

// amount_from_abi_word decodes a word: negative when byte 15 equals 1
// (other values count as positive), bytes 0..14 ignored, the magnitude of
// bytes 16..31 read as by from_unsigned_scaled, the sign applied, and the
// result recorded again.
UnscaledI128 amount_from_abi_word(const AbiWord& word);

// to_string returns the amount's plain text ("-" before negative values).
std::string to_string(UnscaledI128 amount);

// debug_form returns "UnscaledI128(" + plain text + ")".
std::string debug_form(UnscaledI128 amount);

}  // namespace zol::decimal

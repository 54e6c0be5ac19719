// The 16-byte serialized state of a decimal, and the hash computed from it.
//
// Layout: bytes 0..3 the flags word (little-endian; scale in bits 16..23,
// sign in bit 31, all other bits 0 when written), then the mantissa's bits
// 0..31, 32..63 and 64..95, each little-endian.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>

#include "decimal/value.h"

namespace zol::decimal {

using DecimalState = std::array<std::uint8_t, 16>;

// to_state returns the serialized state of `d`.
DecimalState to_state(Decimal d);

// from_state reads a state written by any writer: only the sign bit and
// bits 16..20 of the flags word count (mask 0x801F0000), and a scale of 29,
// 30 or 31 is brought to 28 by dividing the mantissa by 10, 100 or 1000,
// rounding half up. Never fails.
Decimal from_state(const DecimalState& state);

// read_state is from_state for a byte span whose length the caller has not
// checked; a length other than 16 throws InternalError.
Decimal read_state(std::span<const std::uint8_t> bytes);

// hash_value returns the numeric hash: the state of the normalized value
// (trailing fractional zeros removed, zero positive at scale 0), its first 8
// bytes XORed with its last 8, read as a big-endian unsigned 64-bit integer
// and reinterpreted as signed, with -1 (and -2) reported as -2. Equal numbers
// hash alike whatever their scale; hash_value(1) is 16777216. Inline because
// Python hashes decimals often and the common case needs no normalizing.
inline std::int64_t hash_value(Decimal d) {
  if (d.is_zero()) {
    d = kZero;
  } else if (d.scale() != 0 && (d.mantissa_high32() != 0 || d.mantissa_low64() % 10 == 0)) {
    d = normalize(d);
  }
  // The state's first 8 bytes, read little-endian, are flags | lo32 << 32 and
  // its last 8 are mid32 | hi32 << 32; the hash reads their XOR big-endian.
  const std::uint64_t lo = d.mantissa_low64();
  const std::uint64_t first = std::uint64_t(d.flags()) | (lo << 32);
  const std::uint64_t last = (lo >> 32) | (std::uint64_t(d.mantissa_high32()) << 32);
  const std::uint64_t h = std::byteswap(first ^ last);
  if (h >= ~std::uint64_t(1)) return -2;
  return static_cast<std::int64_t>(h);
}

}  // namespace zol::decimal

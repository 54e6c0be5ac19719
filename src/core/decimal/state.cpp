/*
 * Serializes decimals to a 16-byte little-endian state and reads them back. to_state copies the
 * flags word and the three mantissa words as they are held. from_state masks the flags, rebuilds
 * the 96-bit mantissa and rounds any scale above 28 down to 28 with half-up rounding. read_state
 * checks the length and then delegates to from_state.
 */
#include "decimal/state.h"

#include <cstring>

#include "base/internal_error.h"

namespace zol::decimal {
namespace {

void put_le32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

std::uint32_t get_le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

}  // namespace

DecimalState to_state(Decimal d) {
  DecimalState s;
  const std::uint64_t lo = d.mantissa_low64();
  put_le32(&s[0], d.flags());
  put_le32(&s[4], static_cast<std::uint32_t>(lo));
  put_le32(&s[8], static_cast<std::uint32_t>(lo >> 32));
  put_le32(&s[12], d.mantissa_high32());
  return s;
}

Decimal from_state(const DecimalState& state) {
  // The mask keeps the sign and a 5-bit scale, so the scale read here is at most 31 and the
  // power-of-ten index below is at most 3.
  const std::uint32_t flags = get_le32(&state[0]) & 0x801F0000u;
  const bool negative = (flags >> 31) != 0;
  std::uint32_t scale = (flags >> 16) & 0x1F;
  u128 m = u128(get_le32(&state[4])) | u128(get_le32(&state[8])) << 32 |
           u128(get_le32(&state[12])) << 64;
  if (scale > kMaxScale) {
    const u128 divisor = detail::pow10(scale - kMaxScale);
    const u128 r = m % divisor;
    m /= divisor;
    // Example: at scale 30 the divisor is 100; a mantissa of 1250 leaves remainder 50, and 100 >=
    // 100, so the result is 13 at scale 28.
    if (r * 2 >= divisor) ++m;
    scale = kMaxScale;
  }
  return Decimal::from_parts_unchecked(m, scale, negative);
}

Decimal read_state(std::span<const std::uint8_t> bytes) {
  internal_check(bytes.size() == 16, "decimal state is 16 bytes long");
  DecimalState state;
  std::memcpy(state.data(), bytes.data(), 16);
  return from_state(state);
}

}  // namespace zol::decimal

/*
 * Builds and reads the 32-byte short text form, with a length byte followed by up to 31 text
 * bytes, and places a token address into a 32-byte word. The unchecked builder turns an oversized
 * text into an internal failure instead of an error.
 */
#include "primitives/short_text.h"

#include <algorithm>

#include "base/internal_error.h"
#include "base/utf8.h"

namespace zol::primitives {

Result<Bytes32> short_text_from(std::string_view text) {
  if (text.size() > kMaxShortTextBytes)
    return std::unexpected(Error::other("Bytes32 has 31 utf8 bytes prefixed with 1 length byte"));
  Bytes32 out;
  // The size check above keeps the length at 31 or less, so it fits in this byte.
  out.bytes[0] = static_cast<std::uint8_t>(text.size());
  // Bytes past the text stay zero from the default initialisation of Bytes32.
  std::copy(text.begin(), text.end(), out.bytes.begin() + 1);
  return out;
}

Bytes32 short_text_from_unchecked(std::string_view text) {
  auto r = short_text_from(text);
  if (!r) internal_failure(r.error().message());
  return *r;
}

std::string short_text_of(const Bytes32& value) {
  // Capping at 31 keeps the span within the 32-byte array even when byte 0 is larger.
  const std::size_t n = std::min<std::size_t>(value.bytes[0], kMaxShortTextBytes);
  return decode_utf8_lossy(std::span<const std::uint8_t>(value.bytes).subspan(1, n));
}

Bytes32 bytes32_from_token_address(const TokenAddress& address) {
  Bytes32 out;
  // The address is right-aligned: bytes 0..11 stay zero.
  std::copy(address.bytes.begin(), address.bytes.end(), out.bytes.begin() + 12);
  return out;
}

}  // namespace zol::primitives

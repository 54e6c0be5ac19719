// Bytes32: a 32-byte word, often holding a short text.
//
// Short text form: byte 0 is the UTF-8 length n (0..31), bytes 1..n the
// UTF-8 bytes, the rest zero. Strategy names, product symbols and underlying
// symbols travel in this form in leaves and signed messages.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "primitives/byte_values.h"

namespace zol::primitives {

struct Bytes32 {
  std::array<std::uint8_t, 32> bytes{};
  friend auto operator<=>(const Bytes32&, const Bytes32&) = default;
};

// Longest text a short text holds, in UTF-8 bytes.
inline constexpr std::size_t kMaxShortTextBytes = 31;

// short_text_from returns the short text of `text`; a text of 32 or more
// bytes gives the `Other` error
// "Bytes32 has 31 utf8 bytes prefixed with 1 length byte".
[[nodiscard]] Result<Bytes32> short_text_from(std::string_view text);

// short_text_from_unchecked is short_text_from for texts the caller knows to
// hold at most 31 bytes (such as symbols); a longer text is an InternalError.
Bytes32 short_text_from_unchecked(std::string_view text);

// short_text_of reads min(byte 0, 31) bytes after byte 0 as UTF-8, each
// ill-formed subpart replaced with U+FFFD. Never fails.
std::string short_text_of(const Bytes32& value);

// bytes32_from_token_address returns 12 zero bytes followed by the address.
Bytes32 bytes32_from_token_address(const TokenAddress& address);

}  // namespace zol::primitives

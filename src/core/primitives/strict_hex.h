// Strict fixed-length hex parsers for 20-byte addresses and 32-byte words.
//
// Unlike the lenient reader (hex_reader.h) these accept exactly 2·N hex
// digits of either case, optionally after one leading "0x", and nothing else.
// Failures are `Other` errors:
//   "Invalid input length"                 odd text length, or not 2·N digits;
//   "Invalid character 'c' at position i"  the first non-hex character met
//                                          while reading the N bytes (i is
//                                          its byte offset after the prefix).
// An odd length is reported before any bad character; characters past the
// first 2·N are not examined (the text is simply too long).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/error.h"

namespace zol::primitives {

// parse_strict_hex_into fills `out` (2..64 bytes) from `text`; on failure
// `out` may be partly written.
[[nodiscard]] Result<void> parse_strict_hex_into(std::string_view text,
                                                 std::span<std::uint8_t> out);

template <std::size_t N>
[[nodiscard]] Result<std::array<std::uint8_t, N>> parse_strict_hex(std::string_view text) {
  std::array<std::uint8_t, N> out{};
  if (auto r = parse_strict_hex_into(text, out); !r) return std::unexpected(r.error());
  return out;
}

// parse_address_hex: 40 hex digits; parse_word_hex: 64 hex digits.
[[nodiscard]] inline Result<std::array<std::uint8_t, 20>> parse_address_hex(std::string_view t) {
  return parse_strict_hex<20>(t);
}
[[nodiscard]] inline Result<std::array<std::uint8_t, 32>> parse_word_hex(std::string_view t) {
  return parse_strict_hex<32>(t);
}

}  // namespace zol::primitives

// The lenient hex reader used for trader addresses, truncated hashes,
// signatures and strategy id hashes.
//
// It removes every "0x" from the text (one left-to-right pass, anywhere in
// the text, not only as a prefix) and decodes the rest as pairs of hex digits
// of either case. Failures are `Parse` errors carrying the debug form of the
// hex failure: "OddLength" when the remaining text has an odd number of
// bytes (checked first), or "InvalidHexCharacter { c: 'g', index: 3 }" for
// the first bad byte (shown as the character with that code point, index
// counted in the text after the "0x" removal).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace zol::primitives {

// from_hex returns the decoded bytes, or the `Parse` error described above.
[[nodiscard]] Result<std::vector<std::uint8_t>> from_hex(std::string_view text);

// from_hex_into decodes `text` like from_hex into `out`, which must hold
// exactly the decoded length; a text of any other decoded length gives the
// `Other` error "Expected exactly <out.size()> bytes" (after the hex checks,
// which take precedence). On failure `out` may hold a partial result, so
// callers decode into a local first (from_hex_exact does).
[[nodiscard]] Result<void> from_hex_into(std::string_view text, std::span<std::uint8_t> out);

// from_hex_exact returns exactly N decoded bytes; errors as from_hex_into.
template <std::size_t N>
[[nodiscard]] Result<std::array<std::uint8_t, N>> from_hex_exact(std::string_view text) {
  std::array<std::uint8_t, N> out{};
  if (auto r = from_hex_into(text, out); !r) return std::unexpected(r.error());
  return out;
}

// hex_digit_value returns the value of one hex digit of either case, or -1.
constexpr int hex_digit_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// debug_char_form returns the byte `b`, read as the code point U+00bb, as a
// quoted character literal: 'g', '\n', '\'', '\u{ad}', 'é'.
std::string debug_char_form(std::uint8_t b);

}  // namespace zol::primitives

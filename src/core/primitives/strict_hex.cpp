/*
 * Parses fixed-length hex into a caller's byte span. The length is checked before the bytes are
 * read, and the loop stops as soon as the span is full. Error texts are built only on failure, by
 * the cold helpers, and name the first bad character as UTF-8 text.
 */
#include "primitives/strict_hex.h"

#include <string>

#include "base/utf8.h"

namespace zol::primitives {
namespace {

constexpr int nibble_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Marked cold because it runs only on failure, keeping the parse loop lean.
[[gnu::cold]] Error invalid_length() { return Error::other("Invalid input length"); }

[[gnu::cold]] Error invalid_character_at(std::string_view text, std::size_t i) {
  // Show the whole character that starts at `i`; a byte that starts no
  // well-formed sequence is shown as U+FFFD.
  const std::size_t len = utf8_sequence_length(text, i);
  std::string message = "Invalid character '";
  if (len == 0) {
    // These three bytes are the UTF-8 encoding of U+FFFD.
    message += "\xEF\xBF\xBD";
  } else {
    message.append(text.substr(i, len));
  }
  message += "' at position " + std::to_string(i);
  return Error::other(message);
}

}  // namespace

Result<void> parse_strict_hex_into(std::string_view text, std::span<std::uint8_t> out) {
  if (text.starts_with("0x")) text.remove_prefix(2);
  // Checking for odd length first makes it win over any bad character.
  if (text.size() % 2 != 0) return std::unexpected(invalid_length());
  std::size_t i = 0;
  for (std::uint8_t& byte : out) {
    // The text ran out before `out` was full.
    if (i >= text.size()) return std::unexpected(invalid_length());
    const int hi = nibble_value(text[i]);
    if (hi < 0) return std::unexpected(invalid_character_at(text, i));
    // Reading text[i + 1] stays in range because the length is even and i is below it.
    const int lo = nibble_value(text[i + 1]);
    if (lo < 0) return std::unexpected(invalid_character_at(text, i + 1));
    // For example, "1f" gives hi 1 and lo 15, so the byte is 0x1F (31).
    byte = static_cast<std::uint8_t>(hi << 4 | lo);
    i += 2;
  }
  // Hex digits were left over after `out` was filled.
  if (i != text.size()) return std::unexpected(invalid_length());
  return {};
}

}  // namespace zol::primitives

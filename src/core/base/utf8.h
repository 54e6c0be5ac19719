// UTF-8 helpers: validation, sequence lengths, lossy decoding, encoding.
//
// Short texts read back from stored bytes may hold any bytes; they are
// decoded leniently, each maximal invalid subpart becoming one U+FFFD, so the
// same stored bytes give the same text on every node.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace zol {

// is_ascii returns true when every byte of `text` is below 0x80 (ASCII is
// well-formed UTF-8 and decodes to itself). Inline, reading 8-byte lanes:
// it runs on every symbol and text a leaf holds.
inline bool is_ascii(std::string_view text) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  std::uint64_t high = 0;
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t lane;
    std::memcpy(&lane, text.data() + at, sizeof lane);
    high |= lane;
  }
  for (; at < text.size(); ++at) high |= static_cast<unsigned char>(text[at]);
  return (high & kHighBits) == 0;
}

// is_valid_utf8 returns true when `text` is well-formed UTF-8 (no surrogates,
// no overlong forms, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// utf8_sequence_length returns the length of the well-formed UTF-8 sequence
// that starts at `text[i]`, or 0 when none starts there. Requires i < size.
std::size_t utf8_sequence_length(std::string_view text, std::size_t i);

// Utf8Fault locates the first ill-formed sequence of a text.
struct Utf8Fault {
  std::size_t valid_up_to;  // bytes before the fault, all well-formed
  std::size_t error_len;    // length of the maximal bad subpart (1..3), 0
                            // when the text merely ends inside a sequence
};

// first_utf8_fault returns the first fault of `text`, or valid_up_to ==
// text.size() when the text is well-formed.
Utf8Fault first_utf8_fault(std::string_view text);

// decode_utf8_lossy returns `bytes` as UTF-8 text, replacing each maximal
// subpart of an ill-formed sequence with U+FFFD.
std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes);

// append_utf8 appends the UTF-8 encoding of the code point `code`
// (which must be a scalar value).
void append_utf8(std::string& out, char32_t code);

}  // namespace zol

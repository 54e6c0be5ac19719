/*
 * Validates, measures, lossily decodes and encodes UTF-8. Every reader goes through valid_prefix,
 * which uses lead_info's second-byte ranges to find how far a sequence stays well-formed.
 * utf8_sequence_length and is_valid_utf8 turn that into yes or no, and first_utf8_fault reports
 * where the first bad sequence starts. decode_utf8_lossy swaps each bad prefix for kReplacement
 * and resumes right after it.
 */
#include "base/utf8.h"

namespace zol {
namespace {

// Appended once for each maximal ill-formed subpart, whatever its length (1 to 3 bytes).
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Valid range of the second byte of a sequence led by `lead`, and the number
// of continuation bytes; {0, 0, 0} when `lead` cannot start a sequence.
struct LeadInfo {
  std::uint8_t second_lo, second_hi, continuations;
};

// The narrowed second-byte ranges reject overlong forms (E0, F0), surrogates (ED) and values above
// U+10FFFF (F4). C0, C1, F5 to FF and bare continuation bytes get continuations 0.
constexpr LeadInfo lead_info(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {0x80, 0xBF, 1};
  if (lead == 0xE0) return {0xA0, 0xBF, 2};
  if (lead == 0xED) return {0x80, 0x9F, 2};
  if (lead >= 0xE1 && lead <= 0xEF) return {0x80, 0xBF, 2};
  if (lead == 0xF0) return {0x90, 0xBF, 3};
  if (lead >= 0xF1 && lead <= 0xF3) return {0x80, 0xBF, 3};
  if (lead == 0xF4) return {0x80, 0x8F, 3};
  return {0, 0, 0};
}

// Length of the valid prefix of the sequence at `bytes[i]` (the maximal
// subpart), and whether the whole sequence is valid.
std::size_t valid_prefix(std::span<const std::uint8_t> bytes, std::size_t i, bool& complete) {
  const std::uint8_t lead = bytes[i];
  complete = false;
  if (lead < 0x80) {
    complete = true;
    return 1;
  }
  const LeadInfo info = lead_info(lead);
  if (info.continuations == 0) return 1;
  std::size_t len = 1;
  for (unsigned k = 1; k <= info.continuations; ++k) {
    // Running out of input returns the prefix so far, so a sequence cut off at the end is
    // incomplete and nothing past bytes.size() is read.
    if (i + k >= bytes.size()) return len;
    const std::uint8_t b = bytes[i + k];
    // Only the second byte has a lead-specific range; later ones just need 80..BF. Example: E0 A0
    // 41 stops at 41 and returns 2, incomplete.
    const std::uint8_t lo = k == 1 ? info.second_lo : 0x80;
    const std::uint8_t hi = k == 1 ? info.second_hi : 0xBF;
    if (b < lo || b > hi) return len;
    ++len;
  }
  complete = true;
  return len;
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
  bool complete = false;
  const std::size_t len = valid_prefix(as_bytes(text), i, complete);
  return complete ? len : 0;
}

Utf8Fault first_utf8_fault(std::string_view text) {
  const auto bytes = as_bytes(text);
  for (std::size_t i = 0; i < bytes.size();) {
    bool complete = false;
    const std::size_t len = valid_prefix(bytes, i, complete);
    if (!complete) {
      const bool starts_sequence = lead_info(bytes[i]).continuations != 0;
      // Example: "A" E2 82 gives {1, 0}, while E2 82 "A" gives {0, 2}. A lone continuation byte at
      // the end still reports length 1, since it starts no sequence.
      const bool ends_inside = starts_sequence && i + len == bytes.size();
      return {i, ends_inside ? 0 : len};
    }
    i += len;
  }
  return {bytes.size(), 0};
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = utf8_sequence_length(text, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Only a starting size: each one-byte bad subpart grows to three output bytes.
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    bool complete = false;
    const std::size_t len = valid_prefix(bytes, i, complete);
    if (complete) {
      out.append(reinterpret_cast<const char*>(bytes.data() + i), len);
    } else {
      out.append(kReplacement);
    }
    // Advancing by the prefix length rather than 1 turns a bad multi-byte prefix into a single
    // replacement.
    i += len;
  }
  return out;
}

// Example: 0xE9 takes the two-byte branch, giving C0|3 = C3, then 80|29 = A9.
void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace zol

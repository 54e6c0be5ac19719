// The hex readers against references written from their rules.
//
// Lenient reader (trader addresses, truncated hashes, signatures, strategy
// id hashes): every "0x" removed in one left-to-right pass, an even number
// of bytes left, each a hex digit of either case; errors "OddLength" or
// "InvalidHexCharacter { c: <char>, index: <i> }". Strict reader (hashes,
// token addresses): one optional "0x", then exactly 2·N digits; errors
// "Invalid input length" or "Invalid character '<char>' at position <i>".
// The input is the text. Every value read is written out again and must
// read back to the same bytes, and the raw input bytes are written as each
// byte value and read back.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/hex.h"
#include "fuzz_check.h"
#include "primitives/byte_values.h"
#include "primitives/hex_reader.h"
#include "primitives/strict_hex.h"

namespace {

using zol::fuzz::require;
using zol::fuzz::require_equal;
using Bytes = std::vector<std::uint8_t>;
// The reference's outcome: the decoded bytes or the full error message.
using Outcome = std::variant<Bytes, std::string>;

int digit_value(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string utf8_of(unsigned code_point) {
  std::string out;
  if (code_point < 0x80) {
    out += char(code_point);
  } else {
    out += char(0xC0 | (code_point >> 6));
    out += char(0x80 | (code_point & 0x3F));
  }
  return out;
}

std::string hex_lower(unsigned v) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[v % 16]);
    v /= 16;
  } while (v != 0);
  return out;
}

// The debug form of a character literal for the code point U+00bb:
// escapes for NUL, tab, line feed, carriage return, quote and backslash;
// \u{..} for control characters (U+0000..U+001F, U+007F..U+009F), the
// soft hyphen (a format character) and the no-break space (a separator
// other than the space); the character itself otherwise.
std::string reference_char_form(std::uint8_t b) {
  std::string body;
  switch (b) {
    case 0: body = "\\0"; break;
    case '\t': body = "\\t"; break;
    case '\n': body = "\\n"; break;
    case '\r': body = "\\r"; break;
    case '\'': body = "\\'"; break;
    case '\\': body = "\\\\"; break;
    default:
      if (b < 0x20 || (b >= 0x7F && b <= 0x9F) || b == 0xAD || b == 0xA0) {
        body = "\\u{" + hex_lower(b) + "}";
      } else {
        body = utf8_of(b);
      }
  }
  return "'" + body + "'";
}

Outcome reference_lenient(std::string_view text) {
  std::string stripped;
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, 2) == "0x") {
      i += 2;
    } else {
      stripped += text[i++];
    }
  }
  if (stripped.size() % 2 != 0) return std::string("Error parsing string into struct: OddLength");
  Bytes out;
  for (std::size_t i = 0; i < stripped.size(); i += 2) {
    for (std::size_t j = i; j < i + 2; ++j) {
      if (digit_value(std::uint8_t(stripped[j])) < 0)
        return "Error parsing string into struct: InvalidHexCharacter { c: " +
               reference_char_form(std::uint8_t(stripped[j])) + ", index: " + std::to_string(j) +
               " }";
    }
    out.push_back(std::uint8_t(digit_value(std::uint8_t(stripped[i])) << 4 |
                               digit_value(std::uint8_t(stripped[i + 1]))));
  }
  return out;
}

Outcome reference_lenient_exact(std::string_view text, std::size_t n) {
  Outcome r = reference_lenient(text);
  if (const Bytes* bytes = std::get_if<Bytes>(&r); bytes && bytes->size() != n)
    return "Expected exactly " + std::to_string(n) + " bytes";
  return r;
}

// The length of the well-formed UTF-8 sequence starting at text[i], or 0.
std::size_t sequence_length(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return k < text.size() ? std::uint8_t(text[k]) : std::uint8_t{0}; };
  const auto continuation = [](std::uint8_t c, std::uint8_t lo = 0x80, std::uint8_t hi = 0xBF) {
    return c >= lo && c <= hi;
  };
  const std::uint8_t b = at(i);
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return continuation(at(i + 1)) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    const std::uint8_t lo = b == 0xE0 ? 0xA0 : 0x80;
    const std::uint8_t hi = b == 0xED ? 0x9F : 0xBF;
    return continuation(at(i + 1), lo, hi) && continuation(at(i + 2)) ? 3 : 0;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    const std::uint8_t lo = b == 0xF0 ? 0x90 : 0x80;
    const std::uint8_t hi = b == 0xF4 ? 0x8F : 0xBF;
    return continuation(at(i + 1), lo, hi) && continuation(at(i + 2)) && continuation(at(i + 3))
               ? 4
               : 0;
  }
  return 0;
}

Outcome reference_strict(std::string_view text, std::size_t n) {
  if (text.starts_with("0x")) text.remove_prefix(2);
  if (text.size() % 2 != 0) return std::string("Invalid input length");
  // Digits are read pair by pair for the n bytes; a text that ends early or
  // goes on after them has the wrong length.
  Bytes out;
  for (std::size_t i = 0; i < 2 * n; i += 2) {
    if (i >= text.size()) return std::string("Invalid input length");
    for (std::size_t j = i; j < i + 2; ++j) {
      if (digit_value(std::uint8_t(text[j])) < 0) {
        const std::size_t len = sequence_length(text, j);
        const std::string shown = len == 0 ? "\xEF\xBF\xBD" : std::string(text.substr(j, len));
        return "Invalid character '" + shown + "' at position " + std::to_string(j);
      }
    }
    out.push_back(std::uint8_t(digit_value(std::uint8_t(text[i])) << 4 |
                               digit_value(std::uint8_t(text[i + 1]))));
  }
  if (text.size() != 2 * n) return std::string("Invalid input length");
  return out;
}

std::string describe(const Outcome& o) {
  if (const Bytes* b = std::get_if<Bytes>(&o)) return "bytes " + zol::hex_encode(*b);
  return "error " + std::get<std::string>(o);
}

template <class R, class ToBytes>
void require_outcome(const R& actual, const Outcome& expected, ToBytes to_bytes,
                     std::string_view what) {
  const Outcome got = actual ? Outcome{to_bytes(*actual)} : Outcome{actual.error().message()};
  if (got != expected) require_equal(describe(got), describe(expected), what);
}

template <std::size_t N>
Bytes bytes_of(const std::array<std::uint8_t, N>& a) {
  return Bytes(a.begin(), a.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto identity = [](const auto& v) { return Bytes(v.begin(), v.end()); };

  const Outcome lenient = reference_lenient(text);
  require_outcome(zol::primitives::from_hex(text), lenient, identity, "from_hex");
  require_outcome(zol::primitives::from_hex_exact<4>(text), reference_lenient_exact(text, 4),
                  identity, "from_hex_exact<4>");
  require_outcome(zol::primitives::parse_bytes21(text), reference_lenient_exact(text, 21),
                  [](const auto& v) { return bytes_of(v.bytes); }, "parse_bytes21");
  require_outcome(zol::primitives::parse_bytes25(text), reference_lenient_exact(text, 25),
                  [](const auto& v) { return bytes_of(v.bytes); }, "parse_bytes25");
  require_outcome(zol::primitives::parse_hash(text), reference_strict(text, 32),
                  [](const auto& v) { return bytes_of(v.bytes); }, "parse_hash");
  require_outcome(zol::primitives::parse_token_address(text), reference_strict(text, 20),
                  [](const auto& v) { return bytes_of(v.bytes); }, "parse_token_address");
  for (std::size_t n : {std::size_t(2), std::size_t(64)}) {
    Bytes out(n);
    const auto r = zol::primitives::parse_strict_hex_into(text, out);
    const Outcome expected = reference_strict(text, n);
    const Outcome got = r ? Outcome{out} : Outcome{r.error().message()};
    if (got != expected) require_equal(describe(got), describe(expected), "parse_strict_hex_into");
  }

  // A signature of the wrong length is a broken invariant, not bad input.
  zol::Result<zol::primitives::Signature> signature =
      std::unexpected(zol::Error::other("not reached"));
  const std::optional<std::string> internal =
      zol::fuzz::internal_error_of([&] { signature = zol::primitives::parse_signature(text); });
  if (const Bytes* decoded = std::get_if<Bytes>(&lenient); decoded && decoded->size() != 65) {
    require(internal == "Expected exactly 65 bytes", "a signature of the wrong length");
  } else {
    require(!internal, "parse_signature throws only for the wrong length");
    require_outcome(signature, lenient, [](const auto& v) { return bytes_of(v.bytes); },
                    "parse_signature");
  }

  // What was read writes back to text that reads to the same bytes.
  if (const Bytes* decoded = std::get_if<Bytes>(&lenient)) {
    const std::string written = zol::hex_encode(*decoded);
    require(written.size() == 2 * decoded->size(), "two digits per byte");
    require(std::none_of(written.begin(), written.end(),
                         [](char c) { return c >= 'A' && c <= 'Z'; }),
            "lower-case digits");
    require(reference_lenient(written) == lenient, "written hex reads back");
  }

  // Raw input bytes as each byte value: the text form is "0x" and
  // lower-case hex, and it reads back to the same value.
  const auto round_trip = [&](auto value, auto parse, std::string_view what) {
    std::copy_n(data, std::min(size, value.bytes.size()), value.bytes.begin());
    const std::string written = zol::primitives::to_text(value);
    require_equal(written, "0x" + zol::hex_encode(value.bytes), what);
    const auto back = parse(written);
    require(back && back->bytes == value.bytes, what);
    (void)zol::primitives::debug_form(value);
  };
  round_trip(zol::primitives::Bytes21{}, zol::primitives::parse_bytes21, "Bytes21 text");
  round_trip(zol::primitives::Bytes25{}, zol::primitives::parse_bytes25, "Bytes25 text");
  round_trip(zol::primitives::Hash{}, zol::primitives::parse_hash, "Hash text");
  round_trip(zol::primitives::TokenAddress{}, zol::primitives::parse_token_address,
             "TokenAddress text");
  round_trip(zol::primitives::Signature{}, zol::primitives::parse_signature, "Signature text");

  if (size > 0)
    require_equal(zol::primitives::debug_char_form(data[0]), reference_char_form(data[0]),
                  "debug_char_form");
  return 0;
}

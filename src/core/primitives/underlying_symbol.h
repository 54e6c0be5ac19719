// UnderlyingSymbol: the asset a market is based on ("ETH", "BTC").
//
// Four bytes: up to four characters of the symbol alphabet, left-aligned and
// padded with spaces. At the Python boundary it is a plain str.
#pragma once

#include <array>
#include <compare>
#include <string>
#include <string_view>

#include "base/error.h"
#include "primitives/short_text.h"

namespace zol::primitives {

inline constexpr std::size_t kUnderlyingSymbolBytes = 4;

struct UnderlyingSymbol {
  std::array<char, kUnderlyingSymbolBytes> chars{' ', ' ', ' ', ' '};
  friend auto operator<=>(const UnderlyingSymbol&, const UnderlyingSymbol&) = default;
};

// parse_underlying_symbol validates and stores `text`. Errors, in order:
//   Parse "Expected up to 4 ASCII characters for underlying symbol; got "
//         + Ok("<text>") (the text's UTF-8 debug form) when it has more than
//         4 bytes;
//   Conversion "Illegal character in <byte> charset=<alphabet>" for the first
//         byte, after trailing ASCII whitespace is set aside, that is not in
//         the alphabet.
// The empty text gives four spaces.
[[nodiscard]] Result<UnderlyingSymbol> parse_underlying_symbol(std::string_view text);

// underlying_text returns the four bytes without trailing ASCII whitespace.
std::string_view underlying_text(const UnderlyingSymbol& symbol);

// debug_form returns the text in double quotes.
std::string debug_form(const UnderlyingSymbol& symbol);

// underlying_short_text returns the ABI form: the short text of the text.
Bytes32 underlying_short_text(const UnderlyingSymbol& symbol);

// trim_ascii_whitespace_end removes trailing tab, LF, FF, CR and space.
std::string_view trim_ascii_whitespace_end(std::string_view text);

// utf8_result_debug_form returns `Ok("text")` for well-formed UTF-8, or
// `Err(Utf8Error { valid_up_to: N, error_len: Some(K) })` (None when the
// text ends inside a sequence) otherwise.
std::string utf8_result_debug_form(std::string_view text);

}  // namespace zol::primitives

/*
 * Parses, stores and prints the up-to-four-character underlying symbol. Parsing checks the byte
 * length, sets aside trailing ASCII whitespace, and then checks each remaining character against
 * the symbol alphabet. Text, debug and short-text forms all read the stored bytes through
 * underlying_text, which drops the space padding.
 */
#include "primitives/underlying_symbol.h"

#include <algorithm>

#include "base/debug_format.h"
#include "primitives/symbol_charset.h"
#include "base/utf8.h"

namespace zol::primitives {
namespace {

constexpr bool is_ascii_whitespace(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

}  // namespace

std::string_view trim_ascii_whitespace_end(std::string_view text) {
  while (!text.empty() && is_ascii_whitespace(text.back())) text.remove_suffix(1);
  return text;
}

std::string utf8_result_debug_form(std::string_view text) {
  const Utf8Fault fault = first_utf8_fault(text);
  // Fully valid UTF-8 prints as Ok with the quoted text.
  if (fault.valid_up_to == text.size()) return "Ok(" + debug_quote(text) + ")";
  const std::string len =
      fault.error_len == 0 ? "None" : "Some(" + std::to_string(fault.error_len) + ")";
  return "Err(Utf8Error { valid_up_to: " + std::to_string(fault.valid_up_to) +
         ", error_len: " + len + " })";
}

Result<UnderlyingSymbol> parse_underlying_symbol(std::string_view text) {
  // The length is counted in bytes before trimming, so "ETH  " (five bytes) fails even though it
  // trims to three characters.
  if (text.size() > kUnderlyingSymbolBytes)
    return std::unexpected(Error::parse(
        "Expected up to 4 ASCII characters for underlying symbol; got " +
        utf8_result_debug_form(text)));
  const std::string_view kept = trim_ascii_whitespace_end(text);
  UnderlyingSymbol symbol;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // Spaces inside the text are not in the alphabet and fail here; only trailing whitespace was
    // set aside.
    if (symbol_code(kept[i]) < 0)
      return std::unexpected(Error::conversion(
          "Illegal character in " + std::to_string(static_cast<unsigned char>(kept[i])) +
          " charset=" + std::string(kSymbolCharset)));
    // Characters fill from the left; unfilled positions keep their space padding.
    symbol.chars[i] = kept[i];
  }
  return symbol;
}

std::string_view underlying_text(const UnderlyingSymbol& symbol) {
  // Trimming spaces recovers the parsed text, because the alphabet has no whitespace.
  return trim_ascii_whitespace_end(std::string_view(symbol.chars.data(), symbol.chars.size()));
}

std::string debug_form(const UnderlyingSymbol& symbol) {
  return debug_quote(underlying_text(symbol));
}

Bytes32 underlying_short_text(const UnderlyingSymbol& symbol) {
  return short_text_from_unchecked(underlying_text(symbol));
}

}  // namespace zol::primitives

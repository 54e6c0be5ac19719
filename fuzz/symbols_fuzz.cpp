// Product, underlying and token symbols, order sides and short texts
// against references written from their rules.
//
// Product symbol text: at least 2 bytes; the last "F" or "P" is the kind;
// before it the underlying (at most 4 bytes, trailing ASCII whitespace set
// aside, the rest in "0A..Z"); "F" needs an ASCII quarter letter after it.
// Packed form: 5-bit codes of the underlying then the kind letter, from bit
// 0 up, in bytes 0..3; byte 4 the quarter letter. Unpacking reads six codes
// (code 0 gives nothing; 27..31 are refused) and takes the last character
// as the kind.
//
// Input: the whole input is a text for every reader; its first 6 bytes are
// also a packed symbol, and its first 40 bytes two token addresses of an
// operator context.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/debug_format.h"
#include "context/application_context.h"
#include "context/token_addresses.h"
#include "fuzz_check.h"
#include "primitives/order_side.h"
#include "primitives/product_symbol.h"
#include "primitives/short_text.h"
#include "primitives/token_symbol.h"
#include "primitives/underlying_symbol.h"

namespace {

using zol::fuzz::require;
using zol::fuzz::require_equal;
using zol::primitives::ProductSymbol;

constexpr std::string_view kAlphabet = "0ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string kCharset = " charset=" + std::string(kAlphabet);
constexpr std::string_view kParse = "Error parsing string into struct: ";

// Reference parts: underlying characters (trailing whitespace removed) and
// the quarter letter of a future (nullopt for a perpetual).
struct Parts {
  std::string underlying;
  std::optional<std::uint8_t> quarter;
};
using ParsedParts = std::variant<Parts, std::string>;  // parts or error message

bool is_ascii_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

std::variant<std::string, std::string> reference_underlying(std::string_view text,
                                                           bool* long_text) {
  *long_text = false;
  if (text.size() > 4) {
    *long_text = true;
    return std::variant<std::string, std::string>(std::in_place_index<1>, "");
  }
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  for (char c : text)
    if (kAlphabet.find(c) == std::string_view::npos)
      return std::variant<std::string, std::string>(
          std::in_place_index<1>, "Conversion error: Illegal character in " +
                                      std::to_string(int(std::uint8_t(c))) + kCharset);
  return std::variant<std::string, std::string>(std::in_place_index<0>, std::string(text));
}

// reference_parse returns the parts, or the error message; a too-long
// underlying gives the empty message (its text is checked by prefix).
ParsedParts reference_parse(std::string_view text) {
  if (text.size() < 2)
    return std::string(kParse) + "Expected at least 2 characters for product symbol";
  const std::size_t kind = text.find_last_of("FP");
  if (kind == std::string_view::npos)
    return std::string(kParse) + "Expected a character representing the product type";
  bool long_text = false;
  const auto underlying = reference_underlying(text.substr(0, kind), &long_text);
  if (underlying.index() == 1) return std::get<1>(underlying);
  Parts parts{std::get<0>(underlying), std::nullopt};
  if (text[kind] == 'P') return parts;
  if (kind + 1 == text.size())
    return std::string(kParse) +
           "Expected more characters to represent days until expiry, got Ok(\"F\")";
  if (std::uint8_t(text[kind + 1]) >= 0x80) return std::string(kParse) + "Expected a utf8 string";
  parts.quarter = std::uint8_t(text[kind + 1]);
  return parts;
}

std::array<std::uint8_t, 6> reference_pack(const Parts& parts) {
  std::uint32_t n = 0;
  unsigned shift = 0;
  for (char c : parts.underlying + (parts.quarter ? "F" : "P")) {
    n |= std::uint32_t(kAlphabet.find(c)) << shift;
    shift += 5;
  }
  return {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24),
          parts.quarter.value_or(0), 0};
}

std::string utf8_of(std::uint8_t code_point) {
  std::string out;
  if (code_point < 0x80) {
    out += char(code_point);
  } else {
    out += char(0xC0 | (code_point >> 6));
    out += char(0x80 | (code_point & 0x3F));
  }
  return out;
}

// reference_unpack returns the text or the error message; nullopt for bytes
// holding no character (the internal failure).
std::optional<std::string> reference_unpack(const std::array<std::uint8_t, 6>& b) {
  const std::uint32_t n = b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t(b[3]) << 24;
  std::string chars;
  for (unsigned k = 0; k < 6; ++k) {
    const unsigned code = (n >> (5 * k)) & 31;
    if (code >= 27)
      return "Illegal characters packed in [" + std::to_string(b[0]) + ", " +
             std::to_string(b[1]) + ", " + std::to_string(b[2]) + ", " + std::to_string(b[3]) +
             "]" + kCharset;
    if (code != 0) chars += kAlphabet[code];
  }
  if (chars.empty()) return std::nullopt;
  const char kind = chars.back();
  chars.pop_back();
  if (kind == 'P') return "text:" + chars + "P";
  if (kind == 'F') return "text:" + chars + "F" + utf8_of(b[4]);
  return std::string(kParse) + "Unknown product kind " + std::to_string(int(kind));
}

std::string describe(const ParsedParts& p) {
  if (const Parts* parts = std::get_if<Parts>(&p))
    return "underlying \"" + parts->underlying + "\" " +
           (parts->quarter ? "future " + std::to_string(*parts->quarter) : "perpetual");
  return "error " + std::get<std::string>(p);
}

ParsedParts parts_of(const zol::primitives::ProductSymbolParts& p) {
  Parts out{std::string(zol::primitives::underlying_text(p.underlying)), std::nullopt};
  if (const auto* f = std::get_if<zol::primitives::QuarterlyExpiryFuture>(&p.product))
    out.quarter = f->quarter_letter;
  return out;
}

void check_product_text(std::string_view text) {
  const ParsedParts expected = reference_parse(text);
  const auto actual = zol::primitives::parse_product_symbol_parts(text);
  const auto symbol = zol::primitives::parse_product_symbol(text);
  if (const std::string* error = std::get_if<std::string>(&expected); error && error->empty()) {
    const std::string prefix = std::string(kParse) +
                               "Expected up to 4 ASCII characters for underlying symbol; got ";
    // The message quotes the whole underlying: the text before its last "F" or "P".
    const std::string_view underlying = text.substr(0, text.find_last_of("FP"));
    require(!actual && actual.error().message() ==
                           prefix + zol::primitives::utf8_result_debug_form(underlying),
            "a long underlying is refused with a message quoting all of it");
    require(!symbol && symbol.error() == actual.error(), "parse_product_symbol fails alike");
    return;
  }
  const ParsedParts got = actual ? parts_of(*actual) : ParsedParts{actual.error().message()};
  require_equal(describe(got), describe(expected), "parse_product_symbol_parts");
  if (!symbol) {
    require(!actual && symbol.error() == actual.error(), "parse_product_symbol fails alike");
    return;
  }
  const Parts& parts = std::get<Parts>(expected);
  require(symbol->bytes == reference_pack(parts), "packing");

  // A parsed symbol unpacks to its underlying without "0"s and its product
  // text. It parses again, unless nothing is left before a "P": then the
  // text is "P" alone, and reading the product is the internal failure.
  std::string letters = parts.underlying;
  std::erase(letters, '0');
  const std::string text_form =
      letters + (parts.quarter ? "F" + utf8_of(*parts.quarter) : std::string("P"));
  require_equal(zol::primitives::product_symbol_text(*symbol), text_form, "unpacked text");
  const bool reparses = !letters.empty() || parts.quarter.has_value();
  const auto failure = zol::fuzz::internal_error_of(
      [&] { (void)zol::primitives::is_perpetual(*symbol); });
  require(failure.has_value() == !reparses,
          "a parsed symbol reads its product unless it packs to the kind code alone");
  if (!reparses) return;
  require(zol::primitives::is_perpetual(*symbol) == !parts.quarter, "is_perpetual");
  require(zol::primitives::is_future(*symbol) == parts.quarter.has_value(), "is_future");
  // Parsed again, the text packs without the "0" codes the original held.
  const auto again = zol::primitives::parse_product_symbol(text_form);
  require(again && again->bytes == reference_pack(Parts{letters, parts.quarter}),
          "the text parses to the symbol without its zero codes");
}

void check_packed(const std::array<std::uint8_t, 6>& bytes) {
  const ProductSymbol symbol{bytes};
  const std::optional<std::string> expected = reference_unpack(bytes);
  zol::Result<std::string> actual = std::unexpected(zol::Error::other(""));
  const auto internal = zol::fuzz::internal_error_of(
      [&] { actual = zol::primitives::unpack_product_symbol(symbol); });
  if (!expected) {
    require(internal == "Expected a trailing product char", "bytes without a character");
    return;
  }
  require(!internal, "unpack_product_symbol throws only without a character");
  require_equal(actual ? "text:" + *actual : actual.error().message(), *expected,
                "unpack_product_symbol");
  if (!actual) return;

  // The product is read by parsing the text again: it fails exactly when
  // the text does not parse, and otherwise gives the text's parts, which pack
  // to a symbol with the same text.
  const std::string& text = *actual;
  require_equal(zol::primitives::debug_form(symbol),
                "ProductSymbol(" + zol::debug_quote(text) + ")", "debug form");
  require_equal(zol::primitives::short_text_of(zol::primitives::product_symbol_short_text(symbol)),
                text, "short text");
  const ParsedParts reparsed = reference_parse(text);
  std::optional<zol::primitives::ProductSymbolParts> parts;
  const auto failure =
      zol::fuzz::internal_error_of([&] { parts = zol::primitives::product_symbol_parts(symbol); });
  const bool parses = std::holds_alternative<Parts>(reparsed);
  require(failure.has_value() == !parses,
          "reading the product fails exactly when the text does not parse");
  if (failure) {
    require(*failure == "Unpacking bytes from a ProductSymbol should never fail", "failure text");
    return;
  }
  require_equal(describe(parts_of(*parts)), describe(reparsed), "product_symbol_parts");
  const ProductSymbol repacked = zol::primitives::pack_product_symbol(*parts);
  require_equal(zol::primitives::product_symbol_text(repacked), text, "repacking keeps the text");
}

void check_underlying(std::string_view text) {
  bool long_text = false;
  const auto expected = reference_underlying(text, &long_text);
  const auto actual = zol::primitives::parse_underlying_symbol(text);
  if (long_text) {
    require(!actual && actual.error().message().starts_with(
                           std::string(kParse) + "Expected up to 4 ASCII characters"),
            "a long underlying is refused");
    return;
  }
  if (expected.index() == 1) {
    require(!actual, "parse_underlying_symbol refuses");
    require_equal(actual.error().message(), std::get<1>(expected), "underlying error");
    return;
  }
  require(actual.has_value(), "parse_underlying_symbol accepts");
  const std::string& chars = std::get<0>(expected);
  require_equal(zol::primitives::underlying_text(*actual), chars, "underlying text");
  std::array<char, 4> padded{' ', ' ', ' ', ' '};
  std::copy(chars.begin(), chars.end(), padded.begin());
  require(actual->chars == padded, "underlying padded with spaces");
  const auto again = zol::primitives::parse_underlying_symbol(chars);
  require(again && *again == *actual, "underlying text parses back");
  require_equal(zol::primitives::short_text_of(zol::primitives::underlying_short_text(*actual)),
                chars, "underlying short text");
}

void check_other_texts(std::string_view text) {
  const auto side = zol::primitives::parse_order_side(text);
  if (text == "Bid" || text == "Ask") {
    require(side && zol::primitives::order_side_name(*side) == text, "order side");
  } else {
    const std::string prefix = std::string(kParse) + "Invalid order side: ";
    require(!side, "order side refused");
    require_equal(side.error().message(), prefix + std::string(text), "order side message");
  }

  const auto word = zol::primitives::short_text_from(text);
  if (text.size() > 31) {
    require(!word && word.error().message() ==
                         "Bytes32 has 31 utf8 bytes prefixed with 1 length byte",
            "long short text");
    return;
  }
  require(word && word->bytes[0] == text.size() &&
              std::equal(text.begin(), text.end(), word->bytes.begin() + 1,
                         [](char c, std::uint8_t b) { return std::uint8_t(c) == b; }) &&
              std::all_of(word->bytes.begin() + 1 + text.size(), word->bytes.end(),
                          [](std::uint8_t b) { return b == 0; }),
          "short text layout");
  // Valid UTF-8 reads back unchanged.
  if (zol::debug_quote(text).find("\\x") == std::string::npos)
    require_equal(zol::primitives::short_text_of(*word), text, "short text reads back");
}

void check_token_symbols(const std::uint8_t* data, std::size_t size) {
  if (size < 60) return;
  zol::context::DeploymentMeta meta;
  std::copy_n(data, 20, meta.addresses.usdc_token.begin());
  std::copy_n(data + 20, 20, meta.addresses.zol_token.begin());
  const auto context = zol::context::ApplicationContext::from_deployment(meta);
  using zol::primitives::TokenSymbol;
  const bool shared = meta.addresses.usdc_token == meta.addresses.zol_token;
  for (TokenSymbol s : {TokenSymbol::kUsdc, TokenSymbol::kZol}) {
    const auto address = zol::context::token_address(context, s);
    // When both tokens share an address, it names ZOL.
    const TokenSymbol expected = shared ? TokenSymbol::kZol : s;
    require(zol::context::token_symbol_for(context, address) == expected,
            "a token's address maps back to its symbol");
  }
  require_equal(zol::primitives::token_symbol_name(TokenSymbol::kUsdc), "USDC", "USDC name");
  require_equal(zol::primitives::token_symbol_name(TokenSymbol::kZol), "ZOL", "ZOL name");
  zol::primitives::TokenAddress other;
  std::copy_n(data + 40, 20, other.bytes.begin());
  const bool known =
      other.bytes == meta.addresses.usdc_token || other.bytes == meta.addresses.zol_token;
  const auto failure =
      zol::fuzz::internal_error_of([&] { (void)zol::context::token_symbol_for(context, other); });
  require(failure.has_value() == !known, "an unknown token address is the internal failure");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_product_text(text);
  check_underlying(text);
  check_other_texts(text);
  std::array<std::uint8_t, 6> packed{};
  std::copy_n(data, std::min<std::size_t>(size, 6), packed.begin());
  check_packed(packed);
  check_token_symbols(data, size);
  return 0;
}

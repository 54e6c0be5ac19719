/*
 * Converts market symbols between text, parts (underlying plus product kind) and the packed 6-byte
 * key. Text becomes parts through parse_product_symbol_parts, and parts become bytes through
 * pack_product_symbol. parse_product_symbol first tries a single-pass packer and falls back to
 * that two-step route only to report a failure. Unpacking rebuilds the text from the 5-bit codes
 * in bytes 0..3 and the quarter byte. The parts, kind tests, debug form and short text are all
 * derived from that unpacked text.
 */
#include "primitives/product_symbol.h"

#include <optional>

#include "base/debug_format.h"
#include "base/internal_error.h"
#include "primitives/symbol_charset.h"
#include "base/utf8.h"

namespace zol::primitives {
namespace {

// Each character takes one 5-bit code, so code k sits at bits 5k..5k+4 of N.
constexpr unsigned kCodeBits = 5;
constexpr unsigned kPackedCodes = 6;  // codes held in bits 0..29 of N
// Byte 4 holds the future's quarter letter; byte 5 is never written and stays zero.
constexpr std::size_t kQuarterByte = 4;
constexpr std::string_view kNeverFails = "Unpacking bytes from a ProductSymbol should never fail";

// Reads bytes 0..3 as a little-endian integer, the inverse of the byte loop in the packers.
std::uint32_t packed_integer(const ProductSymbol& symbol) {
  return std::uint32_t(symbol.bytes[0]) | std::uint32_t(symbol.bytes[1]) << 8 |
         std::uint32_t(symbol.bytes[2]) << 16 | std::uint32_t(symbol.bytes[3]) << 24;
}

}  // namespace

std::string product_text(const Product& product) {
  if (std::holds_alternative<Perpetual>(product)) return "P";
  std::string out = "F";
  append_utf8(out, std::get<QuarterlyExpiryFuture>(product).quarter_letter);
  return out;
}

Result<ProductSymbolParts> parse_product_symbol_parts(std::string_view text) {
  if (text.size() < 2)
    return std::unexpected(Error::parse("Expected at least 2 characters for product symbol"));
  // Takes the last "F" or "P", so an underlying may itself contain those letters: "FFP" has
  // underlying "FF" and is a perpetual.
  const std::size_t kind_at = text.find_last_of("FP");
  if (kind_at == std::string_view::npos)
    return std::unexpected(Error::parse("Expected a character representing the product type"));
  auto underlying = parse_underlying_symbol(text.substr(0, kind_at));
  if (!underlying) return std::unexpected(underlying.error());
  const std::string_view product = text.substr(kind_at);
  // For a perpetual, nothing after the "P" is read.
  if (product[0] == 'P') return ProductSymbolParts{*underlying, Perpetual{}};
  if (product.size() < 2)
    return std::unexpected(Error::parse(
        "Expected more characters to represent days until expiry, got Ok(\"F\")"));
  const auto letter = static_cast<std::uint8_t>(product[1]);
  // Rejecting bytes 0x80 and up keeps the quarter letter a single ASCII byte.
  if (letter >= 0x80) return std::unexpected(Error::parse("Expected a utf8 string"));
  return ProductSymbolParts{*underlying, QuarterlyExpiryFuture{letter}};
}

ProductSymbol pack_product_symbol(const ProductSymbolParts& parts) {
  std::uint32_t n = 0;
  unsigned shift = 0;
  // The parts come from parsing, so every character here has a code of 0 or more. Worked example
  // for "ETHP": E=5, T=20, H=8, P=16 gives N = 5 + 20·32 + 8·1024 + 16·32768 = 533125, which is
  // bytes 85 22 08 00.
  for (char c : underlying_text(parts.underlying)) {
    n |= std::uint32_t(symbol_code(c)) << shift;
    shift += kCodeBits;
  }
  const auto* future = std::get_if<QuarterlyExpiryFuture>(&parts.product);
  // The kind code goes right after the underlying's codes. With at most four underlying characters
  // it ends by bit 24, inside byte 3.
  n |= std::uint32_t(symbol_code(future ? 'F' : 'P')) << shift;
  ProductSymbol out;
  for (unsigned i = 0; i < 4; ++i) out.bytes[i] = std::uint8_t(n >> (8 * i));
  if (future) out.bytes[kQuarterByte] = future->quarter_letter;
  return out;
}

namespace {

// pack_well_formed packs `text` in one pass when it parses, as parsing into
// parts and packing them would; it gives up (nullopt) on anything else, and
// the caller takes that longer way for the error. Symbols are read for every
// entry of an ordinal map, so the common case builds no parts and no error.
std::optional<ProductSymbol> pack_well_formed(std::string_view text) {
  // Scans back from the last character to the last "F" or "P", as find_last_of does. For "PX" it
  // stops at index 0 and yields a perpetual with an empty underlying, as the slow path would.
  if (text.size() < 2) return std::nullopt;
  std::size_t kind_at = text.size();
  do {
    --kind_at;
  } while (kind_at > 0 && text[kind_at] != 'F' && text[kind_at] != 'P');
  const bool future = text[kind_at] == 'F';
  if (!future && text[kind_at] != 'P') return std::nullopt;
  std::string_view underlying = text.substr(0, kind_at);
  // The length is checked before trimming, in the same order as parse_underlying_symbol, so both
  // paths accept the same texts.
  if (underlying.size() > kUnderlyingSymbolBytes) return std::nullopt;
  underlying = trim_ascii_whitespace_end(underlying);
  std::uint32_t n = 0;
  unsigned shift = 0;
  for (char c : underlying) {
    const int code = symbol_code(c);
    // A character outside the alphabet is left to the slow path, which builds the conversion
    // error.
    if (code < 0) return std::nullopt;
    n |= std::uint32_t(code) << shift;
    shift += kCodeBits;
  }
  n |= std::uint32_t(symbol_code(future ? 'F' : 'P')) << shift;
  ProductSymbol out;
  for (unsigned i = 0; i < 4; ++i) out.bytes[i] = std::uint8_t(n >> (8 * i));
  if (future) {
    // An "F" with no quarter letter after it is also left to the slow path for its error.
    if (kind_at + 1 == text.size()) return std::nullopt;
    const auto letter = static_cast<std::uint8_t>(text[kind_at + 1]);
    if (letter >= 0x80) return std::nullopt;
    out.bytes[kQuarterByte] = letter;
  }
  return out;
}

}  // namespace

Result<ProductSymbol> parse_product_symbol(std::string_view text) {
  // When the fast packer gives up, parsing into parts produces the specific error message.
  if (std::optional<ProductSymbol> packed = pack_well_formed(text)) return *packed;
  auto parts = parse_product_symbol_parts(text);
  if (!parts) return std::unexpected(parts.error());
  return pack_product_symbol(*parts);
}

Result<std::string> unpack_product_symbol(const ProductSymbol& symbol) {
  const std::uint32_t n = packed_integer(symbol);
  std::string chars;
  // Walks all six 5-bit slots, from low to high, of the 32-bit integer; for the "ETHP" bytes they
  // hold 5, 20, 8, 16, 0 and 0.
  for (unsigned k = 0; k < kPackedCodes; ++k) {
    const unsigned code = (n >> (kCodeBits * k)) & 31u;
    // Code 0 marks an empty slot and is skipped. That is why the character "0", whose code is also
    // 0, never comes back out of unpacking.
    if (code == 0) continue;
    if (code >= kSymbolCharset.size())
      return std::unexpected(Error::other(
          "Illegal characters packed in " +
          debug_byte_list(std::span<const std::uint8_t>(symbol.bytes).first(4)) +
          " charset=" + std::string(kSymbolCharset)));
    chars += kSymbolCharset[code];
  }
  // At least the kind code is expected, so an all-empty integer counts as an internal failure
  // rather than an error.
  if (chars.empty()) internal_failure("Expected a trailing product char");
  const char kind = chars.back();
  chars.pop_back();
  if (kind == 'P') return chars + "P";
  if (kind == 'F') {
    chars += 'F';
    // A quarter byte of 0x80 or more becomes a two-byte UTF-8 code point here.
    append_utf8(chars, symbol.bytes[kQuarterByte]);
    return chars;
  }
  // Reached when the highest nonzero code is a letter other than P or F, for example an "A".
  return std::unexpected(Error::parse("Unknown product kind " + std::to_string(int(kind))));
}

ProductSymbolParts product_symbol_parts(const ProductSymbol& symbol) {
  auto text = unpack_product_symbol(symbol);
  if (!text) internal_failure(kNeverFails);
  // The parts are recovered by parsing the unpacked text again, so they follow the text's reading
  // rather than the raw bytes.
  auto parts = parse_product_symbol_parts(*text);
  if (!parts) internal_failure(kNeverFails);
  return *parts;
}

bool is_perpetual(const ProductSymbol& symbol) {
  return std::holds_alternative<Perpetual>(product_symbol_parts(symbol).product);
}

bool is_future(const ProductSymbol& symbol) {
  return std::holds_alternative<QuarterlyExpiryFuture>(product_symbol_parts(symbol).product);
}

std::string product_symbol_text(const ProductSymbol& symbol) {
  auto text = unpack_product_symbol(symbol);
  if (!text) internal_failure(text.error().message());
  return *std::move(text);
}

std::string debug_form(const ProductSymbol& symbol) {
  return "ProductSymbol(" + debug_quote(product_symbol_text(symbol)) + ")";
}

Bytes32 product_symbol_short_text(const ProductSymbol& symbol) {
  // Six codes and a two-byte quarter letter at most: never above 31 bytes.
  return short_text_from_unchecked(product_symbol_text(symbol));
}

}  // namespace zol::primitives

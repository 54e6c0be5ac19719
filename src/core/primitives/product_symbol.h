// ProductSymbol: a tradable market symbol such as "ETHP" (the ETH perpetual)
// or "ETHFH" (the ETH future of the March quarter), held in its packed
// 6-byte key form.
//
// Packed form: bytes 0..3 are the little-endian integer N = Σ code(c_k)·32^k
// over the underlying's characters followed by the kind letter "P" or "F";
// byte 4 is the quarter letter of a future (0 for a perpetual); byte 5 is 0.
// Parsing (text → parts → packed) and unpacking (packed → text) are separate
// steps; the packed bytes are kept exactly as read so that a key decoded from
// stored bytes encodes back to the same bytes.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "base/error.h"
#include "primitives/short_text.h"
#include "primitives/underlying_symbol.h"

namespace zol::primitives {

struct Perpetual {
  friend bool operator==(const Perpetual&, const Perpetual&) = default;
};

// A quarterly expiry future; `quarter_letter` is the code point (0..255) of
// the letter: "H" March, "M" June, "U" September, "Z" December. Parsing does
// not validate the letter.
struct QuarterlyExpiryFuture {
  std::uint8_t quarter_letter = 0;
  friend bool operator==(const QuarterlyExpiryFuture&, const QuarterlyExpiryFuture&) = default;
};

using Product = std::variant<Perpetual, QuarterlyExpiryFuture>;

// product_text returns "P", or "F" followed by the quarter letter.
std::string product_text(const Product& product);

struct ProductSymbolParts {
  UnderlyingSymbol underlying;
  Product product;
  friend bool operator==(const ProductSymbolParts&, const ProductSymbolParts&) = default;
};

inline constexpr std::size_t kProductSymbolBytes = 6;

struct ProductSymbol {
  std::array<std::uint8_t, kProductSymbolBytes> bytes{};
  friend auto operator<=>(const ProductSymbol&, const ProductSymbol&) = default;
};

// parse_product_symbol_parts splits `text` into underlying and product.
// Errors, in order (all `Parse` unless the underlying's own):
//   "Expected at least 2 characters for product symbol";
//   "Expected a character representing the product type" (no "F"/"P");
//   the underlying's errors (parse_underlying_symbol);
//   "Expected more characters to represent days until expiry, got Ok(\"F\")"
//     (an "F" with nothing after it);
//   "Expected a utf8 string" (the byte after "F" is not ASCII).
[[nodiscard]] Result<ProductSymbolParts> parse_product_symbol_parts(std::string_view text);

// pack_product_symbol returns the packed 6-byte form of `parts`.
ProductSymbol pack_product_symbol(const ProductSymbolParts& parts);

// parse_product_symbol is parse_product_symbol_parts followed by packing.
[[nodiscard]] Result<ProductSymbol> parse_product_symbol(std::string_view text);

// unpack_product_symbol returns the text of the packed bytes. Errors:
//   Other "Illegal characters packed in [b0, b1, b2, b3] charset=<alphabet>"
//     (a code of 27..31);
//   Parse "Unknown product kind <code point>" (last character not P or F).
// Packed bytes holding no character at all throw InternalError
// "Expected a trailing product char".
[[nodiscard]] Result<std::string> unpack_product_symbol(const ProductSymbol& symbol);

// product_symbol_parts unpacks the symbol and parses its text again;
// is_perpetual and is_future answer from those parts. When the text does not
// parse they throw InternalError "Unpacking bytes from a ProductSymbol should
// never fail". Despite that message, it happens:
//   - for parsed symbols whose underlying packs to no code ("PX", "0P",
//     "00P"): they hold the kind code alone and unpack to "P", too short to
//     parse; every other parsed symbol passes;
//   - for symbols from the key decoders (PositionKey, BookOrderKey,
//     PriceKey), which check only that the bytes unpack: the kind code "P"
//     alone, six codes (a five-character underlying), or a future whose
//     quarter byte is 0x80 or more (not ASCII), is "F" (the text ends in
//     "FF"), or is "P" after a four-character underlying.
// Parsing the text again also decides the product by the last "F" or "P",
// so a decoded future whose quarter byte is "P" and whose underlying has at
// most three characters reads as a perpetual with an underlying ending in
// "F" ("ETHF" + "P" is the perpetual on "ETHF"). The unpacked text is the
// same either way. Text, debug form and short text (below) only unpack, so
// they work for every symbol that unpacks.
ProductSymbolParts product_symbol_parts(const ProductSymbol& symbol);
bool is_perpetual(const ProductSymbol& symbol);
bool is_future(const ProductSymbol& symbol);

// product_symbol_text is unpack_product_symbol for symbols known to unpack
// (InternalError otherwise, with the unpacking message).
std::string product_symbol_text(const ProductSymbol& symbol);

// debug_form returns ProductSymbol("ETHP").
std::string debug_form(const ProductSymbol& symbol);

// product_symbol_short_text returns the ABI form: the short text of the text.
Bytes32 product_symbol_short_text(const ProductSymbol& symbol);

}  // namespace zol::primitives

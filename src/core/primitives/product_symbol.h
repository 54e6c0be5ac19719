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

// product_symbol_parts unpacks and parses again; symbols built by parsing or
// by a validated key decoder always pass, so a failure throws InternalError
// "Unpacking bytes from a ProductSymbol should never fail".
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

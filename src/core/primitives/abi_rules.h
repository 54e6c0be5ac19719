// Reading the byte values and symbols back from decoded ABI tokens.
//
// The leaf codec matches the token kind and hands the payload to these
// functions; the messages of a token of the wrong kind are given here so
// that every reader reports the same text. All failures are `Other` errors
// (they only reject a decoding schema), except where a broken invariant is
// named.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "primitives/byte_values.h"
#include "primitives/order_side.h"
#include "primitives/product_symbol.h"
#include "primitives/short_text.h"

namespace zol::primitives::abi {

// A token that should be fixed bytes is something else.
inline constexpr std::string_view kExpectedFixedBytes = "Expected fixed bytes in token";
// A token list (such as a one-element enumeration tuple) is empty.
inline constexpr std::string_view kEmptyTokenStream = "Empty token stream";
// An enumeration word names no variant.
inline constexpr std::string_view kDiscriminantOutOfBounds = "Discriminant out of bounds";

// expected_address_error is the error for a token that should be an address;
// `token_debug` is the token's debug form.
[[nodiscard]] Error expected_address_error(std::string_view token_debug);

// bytes21_from_fixed_bytes reads a trader address from the payload of a
// fixed-bytes token; any length but 21 gives "Expected exactly 21 bytes".
[[nodiscard]] Result<Bytes21> bytes21_from_fixed_bytes(std::span<const std::uint8_t> payload);

// token_address_from_address reads the 20 bytes of an address token.
TokenAddress token_address_from_address(const EthAddress& address);

// product_symbol_from_word reads a 32-byte token as short text and parses it
// (parse_product_symbol's errors).
[[nodiscard]] Result<ProductSymbol> product_symbol_from_word(const Bytes32& word);

// order_side_from_uint reads an unsigned integer token, given as its 32-byte
// big-endian word: 0 is Bid, 1 is Ask, other values below 2^64 give
// "Discriminant out of bounds"; a value of 2^64 or more throws InternalError
// "Integer overflow when casting to u64".
[[nodiscard]] Result<OrderSide> order_side_from_uint(const std::array<std::uint8_t, 32>& word);

// uint_word_low_u64 returns the low 64 bits of a 32-byte big-endian word.
inline std::uint64_t uint_word_low_u64(const std::array<std::uint8_t, 32>& word) {
  std::uint64_t low;
  std::memcpy(&low, word.data() + 24, sizeof low);
  if constexpr (std::endian::native == std::endian::little) low = std::byteswap(low);
  return low;
}

// uint_word_to_u64 returns the value of a 32-byte big-endian word; a value
// of 2^64 or more throws InternalError "Integer overflow when casting to u64".
std::uint64_t uint_word_to_u64(const std::array<std::uint8_t, 32>& word);

}  // namespace zol::primitives::abi

#include "primitives/abi_rules.h"

#include <algorithm>

#include "base/internal_error.h"

namespace zol::primitives::abi {

Error expected_address_error(std::string_view token_debug) {
  return Error::other("Expected `Address`, got " + std::string(token_debug));
}

Result<Bytes21> bytes21_from_fixed_bytes(std::span<const std::uint8_t> payload) {
  if (payload.size() != 21) return std::unexpected(Error::other("Expected exactly 21 bytes"));
  Bytes21 out;
  std::copy(payload.begin(), payload.end(), out.bytes.begin());
  return out;
}

TokenAddress token_address_from_address(const EthAddress& address) { return {address}; }

Result<ProductSymbol> product_symbol_from_word(const Bytes32& word) {
  const std::size_t size = std::min<std::size_t>(word.bytes[0], kMaxShortTextBytes);
  const std::string_view text(reinterpret_cast<const char*>(word.bytes.data()) + 1, size);
  // ASCII reads the same through short_text_of's lossy decoding, and every
  // symbol that parses is ASCII: only other bytes need the decoded copy.
  if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; }))
    return parse_product_symbol(text);
  return parse_product_symbol(short_text_of(word));
}

std::uint64_t uint_word_to_u64(const std::array<std::uint8_t, 32>& word) {
  const bool fits = std::all_of(word.begin(), word.begin() + 24, [](auto b) { return b == 0; });
  if (!fits) internal_failure("Integer overflow when casting to u64");
  std::uint64_t value = 0;
  for (std::size_t i = 24; i < 32; ++i) value = value << 8 | word[i];
  return value;
}

Result<OrderSide> order_side_from_uint(const std::array<std::uint8_t, 32>& word) {
  switch (uint_word_to_u64(word)) {
    case 0: return OrderSide::kBid;
    case 1: return OrderSide::kAsk;
    default: return std::unexpected(Error::other(kDiscriminantOutOfBounds));
  }
}

}  // namespace zol::primitives::abi

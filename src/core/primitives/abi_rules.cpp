#include "primitives/abi_rules.h"

#include <algorithm>
#include <cstring>

#include "base/internal_error.h"
#include "base/utf8.h"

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
  if (is_ascii(text)) return parse_product_symbol(text);
  return parse_product_symbol(short_text_of(word));
}

std::uint64_t uint_word_to_u64(const std::array<std::uint8_t, 32>& word) {
  // Read as 64-bit lanes: the kind word of every decoded leaf passes here.
  std::uint64_t high_lanes = 0;
  for (std::size_t at = 0; at < 24; at += 8) {
    std::uint64_t lane;
    std::memcpy(&lane, word.data() + at, sizeof lane);
    high_lanes |= lane;
  }
  if (high_lanes != 0) internal_failure("Integer overflow when casting to u64");
  return uint_word_low_u64(word);
}

Result<OrderSide> order_side_from_uint(const std::array<std::uint8_t, 32>& word) {
  switch (uint_word_to_u64(word)) {
    case 0: return OrderSide::kBid;
    case 1: return OrderSide::kAsk;
    default: return std::unexpected(Error::other(kDiscriminantOutOfBounds));
  }
}

}  // namespace zol::primitives::abi

/*
 * Turns field values into 32-byte EIP-712 words. Integers and addresses are right-aligned, shorter
 * byte values are left-aligned, and every other byte is zero.
 */
#include "eip712/encoding.h"

#include <algorithm>

namespace zol::eip712 {

Word word_of_uint(decimal::u128 value) {
  Word word{};
  // Only the low 16 bytes can be nonzero for a u128. Byte i of the value lands at index 31 - i, so
  // 1 gives 31 zero bytes and then 0x01.
  for (std::size_t i = 0; i < 16; ++i)
    word[kWordBytes - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
  return word;
}

Word word_of_address(const primitives::EthAddress& address) {
  Word word{};
  std::copy(address.begin(), address.end(), word.begin() + (kWordBytes - address.size()));
  return word;
}

Word word_of_leading(std::span<const std::uint8_t> bytes) {
  internal_check(bytes.size() <= kWordBytes, "a leading value fits in one word");
  Word word{};
  std::copy(bytes.begin(), bytes.end(), word.begin());
  return word;
}

}  // namespace zol::eip712

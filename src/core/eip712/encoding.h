// EIP-712 struct encoding: 32-byte field words and the struct hash.
//
// Every field of our struct types occupies exactly one 32-byte word; none is
// dynamic, so no member is hashed on its own. A struct hash is the
// Keccak-256 of the type hash (Keccak-256 of the type string) followed by the
// field words in the order of the type string. Everything is built on the
// stack; nothing allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/internal_error.h"
#include "base/keccak.h"
#include "decimal/value.h"
#include "primitives/byte_values.h"

namespace zol::eip712 {

using Word = std::array<std::uint8_t, 32>;
inline constexpr std::size_t kWordBytes = 32;

// type_hash returns the Keccak-256 of a struct's type string.
inline Digest256 type_hash(std::string_view type_string) {
  return keccak256({reinterpret_cast<const std::uint8_t*>(type_string.data()), type_string.size()});
}

// constant_type_hash returns the type hash of one of our constant type
// strings, computed at its first use and kept: the string never changes.
template <const std::string_view& kTypeString>
const Digest256& constant_type_hash() {
  static const Digest256 hash = type_hash(kTypeString);
  return hash;
}

// word_of_uint returns `value` as a 32-byte big-endian unsigned integer
// (`uint256`, `uint128`).
Word word_of_uint(decimal::u128 value);

// word_of_bool returns 0 or 1 as a 32-byte big-endian integer.
inline Word word_of_bool(bool value) { return word_of_uint(value ? 1 : 0); }

// word_of_address returns 12 zero bytes followed by the 20-byte address.
Word word_of_address(const primitives::EthAddress& address);

// word_of_leading returns `bytes` (at most 32) followed by zeros: a value
// narrower than `bytes32` sits at the start of its word.
Word word_of_leading(std::span<const std::uint8_t> bytes);

// StructPayload accumulates the type hash and exactly kFields field words of
// one struct, on the stack.
template <std::size_t kFields>
class StructPayload {
 public:
  explicit StructPayload(std::string_view type_string) : StructPayload(type_hash(type_string)) {}

  // A payload whose type hash is already known (a constant of ours).
  explicit StructPayload(const Digest256& type_hash_value) {
    std::copy(type_hash_value.begin(), type_hash_value.end(), bytes_.begin());
  }

  // append adds the next field word; appending more than kFields words is a
  // broken invariant (our own type tables are wrong).
  StructPayload& append(const Word& word) {
    internal_check(filled_ < kFields, "a struct payload receives no more words than its fields");
    std::copy(word.begin(), word.end(), bytes_.begin() + kWordBytes * (1 + filled_));
    ++filled_;
    return *this;
  }

  // struct_hash returns the Keccak-256 of the type hash and all field words;
  // a payload missing a word is a broken invariant.
  Digest256 struct_hash() const {
    internal_check(filled_ == kFields, "a struct payload holds one word per field");
    return keccak256(bytes_);
  }

 private:
  std::array<std::uint8_t, kWordBytes*(1 + kFields)> bytes_{};
  std::size_t filled_ = 0;  // field words appended so far, 0..kFields
};

}  // namespace zol::eip712

// The tree's words computed from their definitions, for the fuzz targets
// that check the tree and its proofs against a reference: the test value
// type, leaf and merge words, bits and parent positions.
//
// Not instrumented for coverage: their comparisons would steer the fuzzer
// toward the reference rather than the code under test.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "base/h256.h"
#include "base/keccak.h"

namespace fuzz_tree_reference {

// Value: 0 is the empty value; any other number has a non-zero word.
struct Value {
  std::uint64_t n = 0;
};

inline zol::H256 value_word(const Value& v) {
  if (v.n == 0) return zol::H256{};
  std::uint8_t raw[8];
  std::memcpy(raw, &v.n, sizeof raw);
  return zol::H256{zol::keccak256(raw)};
}

[[clang::no_sanitize("coverage")]] inline zol::H256 hash64(const zol::H256& a, const zol::H256& b) {
  std::array<std::uint8_t, 64> buffer;
  std::copy(a.bytes.begin(), a.bytes.end(), buffer.begin());
  std::copy(b.bytes.begin(), b.bytes.end(), buffer.begin() + 32);
  return zol::H256{zol::keccak256(buffer)};
}

[[clang::no_sanitize("coverage")]] inline zol::H256 leaf_word(const zol::H256& key,
                                                             const zol::H256& value) {
  return value.is_zero() ? zol::H256{} : hash64(key, value);
}

[[clang::no_sanitize("coverage")]] inline zol::H256 merge_words(const zol::H256& left,
                                                               const zol::H256& right) {
  if (left.is_zero()) return right;
  if (right.is_zero()) return left;
  return hash64(left, right);
}

[[clang::no_sanitize("coverage")]] inline bool bit(const zol::H256& w, int i) {
  return (w.bytes[std::size_t(i / 8)] >> (i % 8)) & 1;
}

// parent_of clears every bit at or below `height`.
[[clang::no_sanitize("coverage")]] inline zol::H256 parent_of(zol::H256 w, int height) {
  for (int i = 0; i <= height; ++i) w.bytes[std::size_t(i / 8)] &= std::uint8_t(~(1u << (i % 8)));
  return w;
}

}  // namespace fuzz_tree_reference

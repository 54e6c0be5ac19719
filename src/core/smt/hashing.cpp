/*
 * Implements the tree's two hash rules, where a zero word means an empty subtree.
 */
#include "smt/hashing.h"

#include "base/keccak.h"

namespace zol::smt {

H256 hash_leaf(const H256& key, const H256& value_word) {
  if (value_word.is_zero()) return H256{};
  return H256{keccak256_concat(key.bytes, value_word.bytes)};
}

H256 merge(const H256& left, const H256& right) {
  // Two zero children give zero, so an empty subtree stays empty.
  if (left.is_zero()) return right;
  if (right.is_zero()) return left;
  return H256{keccak256_concat(left.bytes, right.bytes)};
}

}  // namespace zol::smt

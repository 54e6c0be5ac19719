// Node hashing of the sparse Merkle tree.
//
// A leaf hashes its key with its value word; an inner node hashes its two
// children. Zero stands for an empty subtree on both levels, and merging with
// an empty subtree passes the other side through unchanged, so only the
// forks where two non-empty subtrees meet ever cost a Keccak-256 call.
// Neither height nor position enters a hash.
#pragma once

#include "base/h256.h"

namespace zol::smt {

// hash_leaf returns zero when `value_word` is zero, otherwise Keccak-256 of
// the 32 bytes of `key` followed by the 32 bytes of `value_word`.
H256 hash_leaf(const H256& key, const H256& value_word);

// merge returns `right` when `left` is zero, `left` when `right` is zero,
// otherwise Keccak-256 of `left` followed by `right`.
H256 merge(const H256& left, const H256& right);

}  // namespace zol::smt

// Merkle proof records: which siblings a set of keys needs, and in what
// order a bottom-up merge consumes them.
//
// For every requested key the record lists the heights at which its path
// meets something (another requested key's path or a sibling word), and one
// list of (sibling word, height) pairs in the order the merge consumes them.
// A record is compiled into a byte program by smt/compile.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "base/h256.h"
#include "smt/detail/node_table.h"
#include "smt/tree_error.h"

namespace zol::smt {

struct ProofSibling {
  H256 word;
  std::uint8_t height = 0;
  friend bool operator==(const ProofSibling&, const ProofSibling&) = default;
};

struct MerkleProofRecord {
  // One list of heights per distinct requested key, in sorted key order.
  std::vector<std::vector<std::uint8_t>> leaves_path;
  // Sibling words in the order the bottom-up merge consumes them.
  std::vector<ProofSibling> proof;
  friend bool operator==(const MerkleProofRecord&, const MerkleProofRecord&) = default;
};

// sibling_position returns the position of the node next to `key`'s node at
// `height`: `key` with bits below `height` cleared and bit `height` inverted.
H256 sibling_position(const H256& key, std::uint8_t height);

// A sibling word collected from the store: the word of the node at
// (height, position).
struct CollectedSibling {
  std::uint8_t height = 0;
  H256 position;
  H256 word;
};

namespace detail {

// order_proof simulates the bottom-up merge of `sorted_keys` (ascending,
// duplicates kept, not empty) over `siblings` (ordered by height, then
// position, one word per place) and returns the record.
MerkleProofRecord order_proof(std::span<const H256> sorted_keys,
                              std::span<const CollectedSibling> siblings);

}  // namespace detail

// build_merkle_proof returns the proof record for `keys` in the tree given
// by the slots `table`, `root` and the root's slot hint `root_slot` (see
// NodeTable::locate). Keys may come in any order and may repeat; a repeated
// key is proven once. (Kept twice, the bottom-up simulation runs two copies
// of one path that never merge, and the compiled program then fails or
// cannot be run by any verifier.)
// Errors: EmptyKeys for no keys; MissingBranch when the store lacks an entry
// on a key's path.
[[nodiscard]] TreeResult<MerkleProofRecord> build_merkle_proof(const detail::NodeTable& table,
                                                               const H256& root,
                                                               std::uint32_t root_slot,
                                                               std::span<const H256> keys);

}  // namespace zol::smt

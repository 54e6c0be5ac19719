// Merkle proof records: which siblings a set of keys needs, and in what
// order a bottom-up merge consumes them.
//
// For every requested key the record lists the heights at which its path
// meets something (another requested key's path or a sibling word), and one
// list of (sibling word, height) pairs in the order the merge consumes them.
// A record is compiled into a byte program by smt/compile.h.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/h256.h"
#include "base/internal_error.h"
#include "smt/node.h"
#include "smt/store.h"
#include "smt/tree_error.h"
#include "smt/value.h"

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

// Sibling words collected from the store, keyed by (height, position) and
// ordered by height, then position.
using SiblingMap = std::map<std::pair<std::uint8_t, H256>, H256>;

namespace detail {

// order_proof simulates the bottom-up merge of `sorted_keys` (ascending,
// duplicates kept, not empty) over `siblings` and returns the record.
MerkleProofRecord order_proof(std::span<const H256> sorted_keys, SiblingMap siblings);

}  // namespace detail

// build_merkle_proof returns the proof record for `keys` in the tree given
// by `store` and `root`. Keys may come in any order and may repeat; a
// repeated key is proven once. (Kept twice, the bottom-up simulation runs two
// copies of one path that never merge, and the compiled program then fails
// or cannot be run by any verifier.)
// Errors: EmptyKeys for no keys; the store's Store error; MissingBranch when
// the store lacks an entry on a key's path.
template <TreeValue V>
[[nodiscard]] TreeResult<MerkleProofRecord> build_merkle_proof(const ConcurrentStore<V>& store,
                                                               const H256& root,
                                                               std::span<const H256> keys) {
  if (keys.empty()) return std::unexpected(TreeError::of(TreeErrorKind::kEmptyKeys));
  std::vector<H256> sorted(keys.begin(), keys.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

  SiblingMap siblings;
  if (!root.is_zero()) {
    for (const H256& key : sorted) {
      H256 node = root;
      for (std::size_t step = 0;; ++step) {
        internal_check(step < 257, "a proof walk visits at most 257 branches");
        TreeResult<std::optional<BranchNode>> fetched = store.get_branch(node);
        if (!fetched) return std::unexpected(std::move(fetched.error()));
        if (!*fetched) return std::unexpected(TreeError::missing_branch(node));
        const BranchNode& branch = **fetched;
        const std::uint8_t height = std::max(key.fork_height(branch.key), branch.fork_height);
        const std::pair<std::uint8_t, H256> slot{height, sibling_position(key, height)};
        if (const Pair* pair = std::get_if<Pair>(&branch.node_type)) {
          if (branch.fork_height < height) {
            // The key leaves this subtree above its fork: the subtree is
            // the key's sibling as a whole.
            siblings.try_emplace(slot, node);
            break;
          }
          const Children children = orient(*pair, branch.key, height);
          const bool right = key.get_bit(height);
          const H256& next = right ? children.right : children.left;
          siblings.insert_or_assign(slot, right ? children.left : children.right);
          if (next == node) break;
          node = next;
          continue;
        }
        // A Single under another key is the absent key's nearest neighbour.
        if (key != branch.key) siblings.insert_or_assign(slot, std::get<Single>(branch.node_type).node);
        break;
      }
    }
  }
  return detail::order_proof(sorted, std::move(siblings));
}

}  // namespace zol::smt

// SparseMerkleTree: an authenticated map from 256-bit keys to values,
// committed to by one root word.
//
// The root is that of the full binary tree of height 256 over all keys,
// whose leaves are hash_leaf(key, value word) and whose inner nodes merge
// their children (smt/hashing.h). Only the forks are stored (smt/node.h), in
// a ConcurrentStore. A read or write visits at most one branch per fork on
// the key's path and hashes at most once per fork.
//
// Writes to one tree must not run concurrently: a write is several store
// operations in a row with no lock around the whole. Reads may overlap.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/h256.h"
#include "base/internal_error.h"
#include "smt/hashing.h"
#include "smt/node.h"
#include "smt/proof_record.h"
#include "smt/store.h"
#include "smt/tree_error.h"
#include "smt/value.h"

namespace zol::smt {

// A path from the root visits at most one fork per height plus the final
// Single; a longer walk can only mean a cycle in a corrupted store.
inline constexpr std::size_t kMaxWalkSteps = 257;

template <TreeValue V>
class SparseMerkleTree {
 public:
  // A new tree: empty store, zero root.
  SparseMerkleTree() = default;
  // Wraps an existing store whose entries produce `root` (deep copies).
  SparseMerkleTree(const H256& root, ConcurrentStore<V> store)
      : root_(root), store_(std::move(store)) {}

  const H256& root() const { return root_; }
  const ConcurrentStore<V>& store() const { return store_; }
  // Direct store access, for the facade's listings and for tests that
  // corrupt a store on purpose; writes through it bypass the root.
  ConcurrentStore<V>& store() { return store_; }

  // get returns a copy of the value stored under `key`, or `V{}` when the key
  // is absent. Errors: the store's Store error; MissingBranch / MissingLeaf
  // when the store lacks an entry the root refers to.
  [[nodiscard]] TreeResult<V> get(const H256& key) const {
    if (root_.is_zero()) return V{};
    H256 node = root_;
    for (std::size_t step = 0; step < kMaxWalkSteps; ++step) {
      TreeResult<std::optional<BranchNode>> fetched = store_.get_branch(node);
      if (!fetched) return std::unexpected(std::move(fetched.error()));
      if (!*fetched) return std::unexpected(TreeError::missing_branch(node));
      const BranchNode& branch = **fetched;
      if (const Pair* pair = std::get_if<Pair>(&branch.node_type)) {
        const Children children = orient(*pair, branch.key, branch.fork_height);
        node = key.get_bit(branch.fork_height) ? children.right : children.left;
        continue;
      }
      if (key != branch.key) return V{};
      const H256 leaf_word = std::get<Single>(branch.node_type).node;
      TreeResult<std::optional<LeafNode<V>>> leaf = store_.get_leaf(leaf_word);
      if (!leaf) return std::unexpected(std::move(leaf.error()));
      if (!*leaf) return std::unexpected(TreeError::missing_leaf(leaf_word));
      return std::move((*leaf)->value);
    }
    internal_failure("tree read walked more than 257 branches: the store has a cycle");
  }

  // update stores `value` under `key` (the empty value deletes the key) and
  // returns the new root. Errors: the store's Store error; MissingBranch when
  // the store lacks an entry the root refers to. On error the root keeps its
  // old value; store entries already changed by this write stay changed.
  [[nodiscard]] TreeResult<H256> update(const H256& key, V value) {
    // Siblings met on the way down, root first; read back leaf first. Plain
    // bytes keep the 8 KiB array uninitialised instead of zeroed per write.
    struct PathEntry {
      std::uint8_t height;
      std::array<std::uint8_t, 32> sibling;
    };
    std::array<PathEntry, 256> path;
    std::size_t depth = 0;
    const auto push = [&](std::uint8_t height, const H256& sibling) {
      internal_check(depth < path.size(), "a write path holds at most one fork per height");
      path[depth++] = PathEntry{height, sibling.bytes};
    };

    if (!root_.is_zero()) {
      H256 node = root_;
      for (std::size_t step = 0;; ++step) {
        internal_check(step < kMaxWalkSteps, "a write walks at most 257 branches");
        // A Pair that the key descends through is replaced on the way back
        // up, so it is removed as it is fetched; a Pair the key leaves above
        // its fork stays, as does a Single (handled below).
        const auto descends = [&key](const BranchNode& b) {
          return std::holds_alternative<Pair>(b.node_type) &&
                 key.fork_height(b.key) <= b.fork_height;
        };
        TreeResult<std::optional<BranchNode>> fetched = store_.take_branch_if(node, descends);
        if (!fetched) return std::unexpected(std::move(fetched.error()));
        if (!*fetched) return std::unexpected(TreeError::missing_branch(node));
        const BranchNode& branch = **fetched;
        const std::uint8_t height = std::max(key.fork_height(branch.key), branch.fork_height);
        if (const Pair* pair = std::get_if<Pair>(&branch.node_type)) {
          if (branch.fork_height < height) {
            // The key leaves this subtree above its fork: the whole subtree
            // becomes the sibling and its entry stays.
            push(height, node);
            break;
          }
          const Children children = orient(*pair, branch.key, height);
          if (key.get_bit(height)) {
            push(height, children.left);
            node = children.right;
          } else {
            push(height, children.right);
            node = children.left;
          }
          continue;
        }
        const H256 leaf_word = std::get<Single>(branch.node_type).node;
        if (key == branch.key) {
          // The old value is being replaced or deleted.
          if (TreeResult<void> removed = store_.remove_leaf(leaf_word); !removed)
            return std::unexpected(std::move(removed.error()));
          if (TreeResult<void> removed = store_.remove_branch(leaf_word); !removed)
            return std::unexpected(std::move(removed.error()));
        } else {
          push(height, leaf_word);
        }
        break;
      }
    }

    // Hash the whole path first, prefetching the map slot of every new
    // Pair as its word appears so that the cache misses overlap the Keccak
    // calls; then insert the leaf and, under one lock, its Single and the
    // Pairs from the bottom up (the order a step-by-step write would use).
    const H256 leaf_word = hash_leaf(key, value_word(value));
    if (!leaf_word.is_zero()) {
      store_.prefetch_leaf_unlocked(leaf_word);
      store_.prefetch_branch_unlocked(leaf_word);
    }
    std::array<std::array<std::uint8_t, 32>, 256> parents;  // parents[i]: merge at path[i]
    std::size_t pairs = 0;  // path entries 0..pairs-1 get a Pair
    H256 node = leaf_word;
    for (std::size_t i = depth; i-- > 0;) {
      const H256 sibling{path[i].sibling};
      const H256 parent = key.get_bit(path[i].height) ? merge(sibling, node) : merge(node, sibling);
      if (!node.is_zero()) {
        ++pairs;
        store_.prefetch_branch_unlocked(parent);
      } else {
        // A zero word only starts the climb (a deleted leaf); the Pairs
        // are then the contiguous top entries 0..pairs-1 that make_entry uses.
        internal_check(pairs == 0, "a non-zero word never merges to zero");
      }
      parents[i] = parent.bytes;
      node = parent;
    }
    if (!leaf_word.is_zero()) {
      if (TreeResult<void> r = store_.insert_leaf(leaf_word, LeafNode<V>{key, std::move(value)}); !r)
        return std::unexpected(std::move(r.error()));
    }
    const std::size_t singles = leaf_word.is_zero() ? 0 : 1;
    const auto make_entry = [&](std::size_t j) -> std::pair<H256, BranchNode> {
      if (j < singles) return {leaf_word, BranchNode{0, key, Single{leaf_word}}};
      const std::size_t i = pairs - 1 - (j - singles);  // bottom-up
      const H256 child = i + 1 == depth ? leaf_word : H256{parents[i + 1]};
      return {H256{parents[i]}, BranchNode{path[i].height, key, Pair{child, H256{path[i].sibling}}}};
    };
    if (singles + pairs > 0) {
      if (TreeResult<void> r = store_.insert_branches(singles + pairs, make_entry); !r)
        return std::unexpected(std::move(r.error()));
    }
    root_ = node;
    return root_;
  }

  // merkle_proof builds the proof record for `keys` (any order, duplicates
  // allowed) against the current root; see smt/proof_record.h.
  [[nodiscard]] TreeResult<MerkleProofRecord> merkle_proof(std::span<const H256> keys) const {
    return build_merkle_proof(store_, root_, keys);
  }

  // deep_copy returns a tree with the same root and a store that shares
  // nothing with this one.
  SparseMerkleTree deep_copy() const { return SparseMerkleTree(root_, store_.deep_copy()); }

 private:
  H256 root_{};
  ConcurrentStore<V> store_;
};

}  // namespace zol::smt

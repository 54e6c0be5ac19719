// ConcurrentStore: the node store of the sparse Merkle tree.
//
// Two hash maps, each behind its own reader-writer lock: `branches` maps a
// node word to its BranchNode, `leaves` maps a leaf word to its LeafNode.
// Every operation takes exactly one lock for one map access and copies
// entries in or out by value, so no lock and no pointer into a map outlives
// the call. A lock poisoned by a throwing write makes every later operation
// on that map fail with TreeError::store("<map> lock poisoned").
//
// Iteration order of the maps is not defined (absl::Hash is seeded per
// process); callers that list entries must not depend on it.
#pragma once

#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "base/h256.h"
#include "base/internal_error.h"
#include "smt/detail/h256_hash.h"
#include "smt/detail/huge_page_allocator.h"
#include "smt/detail/poisonable_lock.h"
#include "smt/node.h"
#include "smt/tree_error.h"
#include "smt/value.h"

namespace zol::smt {

inline constexpr std::string_view kBranchesPoisoned = "branches map lock poisoned";
inline constexpr std::string_view kLeavesPoisoned = "leaves map lock poisoned";

template <TreeValue V>
class ConcurrentStore {
 public:
  using BranchMap =
      absl::flat_hash_map<H256, BranchNode, detail::H256Hash, detail::H256Equal,
                          detail::HugePageAllocator<std::pair<const H256, BranchNode>>>;
  using LeafMap =
      absl::flat_hash_map<H256, LeafNode<V>, detail::H256Hash, detail::H256Equal,
                          detail::HugePageAllocator<std::pair<const H256, LeafNode<V>>>>;

  ConcurrentStore() : branches_(kBranchesPoisoned), leaves_(kLeavesPoisoned) {}
  ConcurrentStore(BranchMap branches, LeafMap leaves)
      : branches_(kBranchesPoisoned, std::move(branches)),
        leaves_(kLeavesPoisoned, std::move(leaves)) {}
  ConcurrentStore(ConcurrentStore&&) = default;
  ConcurrentStore& operator=(ConcurrentStore&&) = default;
  // Copying must be explicit (deep_copy): it duplicates every entry.
  ConcurrentStore(const ConcurrentStore&) = delete;
  ConcurrentStore& operator=(const ConcurrentStore&) = delete;

  // get_branch returns a copy of the entry under `word`, or nullopt.
  [[nodiscard]] TreeResult<std::optional<BranchNode>> get_branch(const H256& word) const {
    return branches_.read([&](const BranchMap& map) -> std::optional<BranchNode> {
      const auto it = map.find(word);
      if (it == map.end()) return std::nullopt;
      return it->second;
    });
  }

  // get_leaf returns a copy of the entry under `word`, or nullopt.
  [[nodiscard]] TreeResult<std::optional<LeafNode<V>>> get_leaf(const H256& word) const {
    return leaves_.read([&](const LeafMap& map) -> std::optional<LeafNode<V>> {
      const auto it = map.find(word);
      if (it == map.end()) return std::nullopt;
      return it->second;
    });
  }

  // take_branch_if returns a copy of the entry under `word`, or nullopt, and
  // removes the entry when `remove(branch)` is true: a fetch followed by a
  // conditional remove, in one lookup under the write lock.
  template <class Predicate>
  [[nodiscard]] TreeResult<std::optional<BranchNode>> take_branch_if(const H256& word,
                                                                     Predicate&& remove) {
    return branches_.write([&](BranchMap& map) -> std::optional<BranchNode> {
      const auto it = map.find(word);
      if (it == map.end()) return std::nullopt;
      std::optional<BranchNode> copy(it->second);
      if (remove(*copy)) map.erase(it);
      return copy;
    });
  }

  // insert_branch inserts or replaces the entry under `word`.
  [[nodiscard]] TreeResult<void> insert_branch(const H256& word, const BranchNode& branch) {
    return branches_.write([&](BranchMap& map) { map.insert_or_assign(word, branch); });
  }

  // insert_branches inserts or replaces `count` entries under one write
  // lock, in order: entry `i` is the (word, BranchNode) pair `make_entry(i)`.
  template <class MakeEntry>
  [[nodiscard]] TreeResult<void> insert_branches(std::size_t count, MakeEntry&& make_entry) {
    return branches_.write([&](BranchMap& map) {
      for (std::size_t i = 0; i < count; ++i) {
        const std::pair<H256, BranchNode> entry = make_entry(i);
        map.insert_or_assign(entry.first, entry.second);
      }
    });
  }

  // insert_leaf inserts or replaces the entry under `word`; the value is
  // moved in under the lock.
  [[nodiscard]] TreeResult<void> insert_leaf(const H256& word, LeafNode<V> leaf) {
    return leaves_.write([&](LeafMap& map) { map.insert_or_assign(word, std::move(leaf)); });
  }

  // prefetch_branch_unlocked / prefetch_leaf_unlocked start loading the map
  // memory where `word` would be stored, so that a later insert finds it in
  // cache. They take no lock: only the tree's writer calls them, and writes
  // to one store never run concurrently (see smt/tree.h), so nothing changes
  // the map's table while they read its address. They change nothing.
  void prefetch_branch_unlocked(const H256& word) const { branches_.unlocked().prefetch(word); }
  void prefetch_leaf_unlocked(const H256& word) const { leaves_.unlocked().prefetch(word); }

  // remove_branch removes the entry under `word` if there is one.
  [[nodiscard]] TreeResult<void> remove_branch(const H256& word) {
    return branches_.write([&](BranchMap& map) { map.erase(word); });
  }

  // remove_leaf removes the entry under `word` if there is one.
  [[nodiscard]] TreeResult<void> remove_leaf(const H256& word) {
    return leaves_.write([&](LeafMap& map) { map.erase(word); });
  }

  // deep_copy returns a store with copies of both maps (every value copied)
  // that shares nothing with this one. It holds the read lock of the branches
  // and, inside it, that of the leaves, always in this order. A poisoned lock
  // throws InternalError: a store that failed mid-write must not be cloned.
  ConcurrentStore deep_copy() const {
    std::optional<ConcurrentStore> copy;
    const TreeResult<void> done = branches_.read([&](const BranchMap& branches) {
      const TreeResult<void> inner = leaves_.read([&](const LeafMap& leaves) {
        copy.emplace(BranchMap(branches), LeafMap(leaves));
      });
      if (!inner) internal_failure("deep_copy: " + inner.error().message());
    });
    if (!done) internal_failure("deep_copy: " + done.error().message());
    return std::move(*copy);
  }

  // branch_entries / leaf_entries copy out every entry under the map's read
  // lock, in no defined order.
  [[nodiscard]] TreeResult<std::vector<std::pair<H256, BranchNode>>> branch_entries() const {
    return branches_.read([](const BranchMap& map) {
      return std::vector<std::pair<H256, BranchNode>>(map.begin(), map.end());
    });
  }
  [[nodiscard]] TreeResult<std::vector<std::pair<H256, LeafNode<V>>>> leaf_entries() const {
    return leaves_.read([](const LeafMap& map) {
      return std::vector<std::pair<H256, LeafNode<V>>>(map.begin(), map.end());
    });
  }

  // for_each_leaf calls `f(key, value)` for every leaf entry under the
  // leaves read lock, in no defined order, so a caller can copy out only the
  // entries it wants. `f` must not call back into the store.
  template <class F>
  [[nodiscard]] TreeResult<void> for_each_leaf(F&& f) const {
    return leaves_.read([&](const LeafMap& map) {
      for (const auto& entry : map) f(entry.second.key, entry.second.value);
    });
  }

  // Entry counts, each read under its map's lock.
  [[nodiscard]] TreeResult<std::size_t> branch_count() const {
    return branches_.read([](const BranchMap& map) { return map.size(); });
  }
  [[nodiscard]] TreeResult<std::size_t> leaf_count() const {
    return leaves_.read([](const LeafMap& map) { return map.size(); });
  }

  // Memory held by the two maps' slot arrays (capacity × slot size, plus one
  // control byte per slot), for capacity reports.
  [[nodiscard]] TreeResult<std::size_t> approximate_bytes() const {
    const auto slots = [](const auto& map) {
      using Entry = typename std::decay_t<decltype(map)>::value_type;
      return map.capacity() * (sizeof(Entry) + 1);
    };
    const auto b = branches_.read(slots);
    if (!b) return std::unexpected(b.error());
    const auto l = leaves_.read(slots);
    if (!l) return std::unexpected(l.error());
    return *b + *l;
  }

 private:
  detail::PoisonableLock<BranchMap> branches_;
  detail::PoisonableLock<LeafMap> leaves_;
};

}  // namespace zol::smt

// Per-entry access to a node store, for tests, benchmarks and fuzz targets
// only: read, write or remove one branch or leaf entry by its word (to build
// a store by hand or damage it on purpose), count its entries and measure
// the memory it reserves. The tree never needs these: it walks the slots
// itself.
//
// A Pair word is found by a scan of the slots (see smt/detail/node_table.h),
// so each operation on a Pair word costs time linear in the store's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <variant>

#include "base/h256.h"
#include "base/internal_error.h"
#include "smt/detail/node_table.h"
#include "smt/node.h"
#include "smt/store.h"
#include "smt/tree_error.h"
#include "smt/value.h"

namespace zol::smt {

// StoreTestAccess: the store's friend through which the functions below
// reach its maps.
template <TreeValue V>
struct StoreTestAccess {
  static auto& branches(ConcurrentStore<V>& store) { return store.branches_; }
  static const auto& branches(const ConcurrentStore<V>& store) { return store.branches_; }
  static const auto& leaves(const ConcurrentStore<V>& store) { return store.leaves_; }
  static TreeResult<void> drop_value(ConcurrentStore<V>& store, std::uint32_t i) {
    return store.drop_value(i);
  }
  static std::optional<BranchNode> branch_at(const detail::NodeTable& table, std::uint32_t s) {
    return ConcurrentStore<V>::branch_at(table, s);
  }
  template <class T>
  static TreeResult<T> flatten(TreeResult<TreeResult<T>> r) {
    return ConcurrentStore<V>::flatten(std::move(r));
  }
};

namespace testing {

// get_branch returns a copy of the entry under `word`, or nullopt.
template <TreeValue V>
[[nodiscard]] TreeResult<std::optional<BranchNode>> get_branch(const ConcurrentStore<V>& store,
                                                               const H256& word) {
  using Access = StoreTestAccess<V>;
  return Access::branches(store).read(
      [&](const detail::NodeTable& table) -> std::optional<BranchNode> {
        const std::uint32_t s = table.find(word);
        if (s == detail::kNoSlot) return std::nullopt;
        return Access::branch_at(table, s);
      });
}

// insert_branch inserts or replaces the entry under `word`. A Single must
// stand for the leaf under its own word (fork height 0, node == word) and
// carry that leaf's key; a Pair word must not be a leaf word: both hold
// for every entry a tree write makes, and a violation throws InternalError.
template <TreeValue V>
[[nodiscard]] TreeResult<void> insert_branch(ConcurrentStore<V>& store, const H256& word,
                                             const BranchNode& branch) {
  return StoreTestAccess<V>::branches(store).write([&](detail::NodeTable& table) {
    table.reserve(3);
    if (const Pair* pair = std::get_if<Pair>(&branch.node_type)) {
      const std::uint32_t existing = table.find(word);
      internal_check(existing == detail::kNoSlot ||
                         !(table[existing].flags & (detail::kSingleEntry | detail::kLeafEntry)),
                     "a Pair word is never a leaf word");
      const std::uint32_t s = table.intern(word);
      const Children c = orient(*pair, branch.key, branch.fork_height);
      const std::uint32_t left = table.intern(c.left);
      const std::uint32_t right = table.intern(c.right);
      table.set_pair(s, branch.fork_height, branch.key, left, right);
      return;
    }
    internal_check(branch.fork_height == 0 && std::get<Single>(branch.node_type).node == word,
                   "a Single stands for the leaf under its own word");
    const std::uint32_t existing = table.find(word);
    internal_check(existing == detail::kNoSlot ||
                       (!(table[existing].flags & detail::kPairEntry) &&
                        (!(table[existing].flags & detail::kLeafEntry) ||
                         table[existing].key == branch.key)),
                   "a Single carries the key of its leaf");
    const std::uint32_t s = table.intern(word);
    table.mutable_slot(s).key = branch.key;
    table.add_leaf_flags(s, detail::kSingleEntry);
  });
}

// remove_branch removes the entry under `word` if there is one.
template <TreeValue V>
[[nodiscard]] TreeResult<void> remove_branch(ConcurrentStore<V>& store, const H256& word) {
  return StoreTestAccess<V>::branches(store).write([&](detail::NodeTable& table) {
    table.reserve(0);  // the changes, when the slots are shared with a copy
    const std::uint32_t s = table.find(word);
    if (s == detail::kNoSlot) return;
    table.remove_leaf_flags(s, detail::kSingleEntry);
    table.clear_pair(s);  // also releases a slot left without entries
  });
}

// remove_leaf removes the entry under `word` if there is one.
template <TreeValue V>
[[nodiscard]] TreeResult<void> remove_leaf(ConcurrentStore<V>& store, const H256& word) {
  using Access = StoreTestAccess<V>;
  auto remove = [&](detail::NodeTable& table) -> TreeResult<void> {
    table.reserve(0);  // the changes, when the slots are shared with a copy
    const std::uint32_t s = table.find_leaf_word(word);
    if (s == detail::kNoSlot || !(table[s].flags & detail::kLeafEntry)) return {};
    if (TreeResult<void> dropped = Access::drop_value(store, table[s].left); !dropped) return dropped;
    table.remove_leaf_flags(s, detail::kLeafEntry);
    table.release(s);
    return {};
  };
  return Access::flatten(Access::branches(store).write(remove));
}

// branch_count / leaf_count return the number of entries of each map, read
// under its lock.
template <TreeValue V>
[[nodiscard]] TreeResult<std::size_t> branch_count(const ConcurrentStore<V>& store) {
  return StoreTestAccess<V>::branches(store).read(
      [](const detail::NodeTable& table) { return table.pair_count() + table.single_count(); });
}
template <TreeValue V>
[[nodiscard]] TreeResult<std::size_t> leaf_count(const ConcurrentStore<V>& store) {
  return StoreTestAccess<V>::branches(store).read(
      [](const detail::NodeTable& table) { return table.leaf_count(); });
}

// approximate_bytes returns the memory reserved by the store (capacity ×
// entry size of the slots, the word index and the values).
template <TreeValue V>
[[nodiscard]] TreeResult<std::size_t> approximate_bytes(const ConcurrentStore<V>& store) {
  using Access = StoreTestAccess<V>;
  const auto nodes =
      Access::branches(store).read([](const detail::NodeTable& t) { return t.reserved_bytes(); });
  if (!nodes) return std::unexpected(nodes.error());
  const auto values =
      Access::leaves(store).read([](const detail::ValueArena<V>& v) { return v.reserved_bytes(); });
  if (!values) return std::unexpected(values.error());
  return *nodes + *values;
}

}  // namespace testing
}  // namespace zol::smt

// ConcurrentStore: the node store of the sparse Merkle tree.
//
// Two maps, each behind its own reader-writer lock: `branches` maps a node
// word to its BranchNode, `leaves` maps a leaf word to its LeafNode. They are
// kept compactly (see smt/detail/node_table.h): one slot per word holds the
// word, the key and, for a Pair, the slot indices of its children; a Single
// is a flag on the slot of its leaf; leaf values sit in an arena of their
// own. The branches lock guards the slots (and with them the leaf keys and
// the places of the values), the leaves lock guards the values. Where an
// operation takes both, it takes the branches lock first.
//
// Leaf words are found through a hash index; the tree never looks a Pair up
// by word: it walks from the root's slot. Tests reach single entries through
// StoreTestAccess (testing/smt/store_test_access.h).
//
// Every operation copies entries in or out by value, so no lock and no
// reference into the store outlives the call. A lock poisoned by a write
// that failed midway makes every later operation on that map fail with
// TreeError::store("<map> lock poisoned"). Running out of memory poisons
// nothing: each write allocates (reserves) before it changes an entry, so
// std::bad_alloc leaves the store as it was (see poisonable_lock.h).
//
// Listings visit entries in slot order, which depends on the history of
// writes; callers that list entries must not depend on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/h256.h"
#include "base/internal_error.h"
#include "smt/detail/chunked_arena.h"
#include "smt/detail/node_table.h"
#include "smt/detail/poisonable_lock.h"
#include "smt/node.h"
#include "smt/tree_error.h"
#include "smt/value.h"

namespace zol::smt {

inline constexpr std::string_view kBranchesPoisoned = "branches map lock poisoned";
inline constexpr std::string_view kLeavesPoisoned = "leaves map lock poisoned";

template <TreeValue V>
class SparseMerkleTree;
template <TreeValue V>
struct StoreTestAccess;

namespace detail {

// ValueArena: leaf values by index. A removed value is reset to `V{}` (so
// that it frees what it owned) and its index reused. The list of free
// indices always has room for every entry, so that erase never allocates:
// a write can then drop values after it has changed the nodes. A copy
// shares the values with this arena (see chunked_arena.h); a value removed
// while a copy shares it stays as it is until the arena owns it alone.
template <TreeValue V>
class ValueArena {
 public:
  ValueArena() = default;
  ValueArena(ValueArena&&) = default;
  ValueArena& operator=(ValueArena&&) = default;
  // A copy shares the values and keeps the room of the free list (a vector
  // copy would not).
  ValueArena(const ValueArena& other) : values_(other.values_) {
    free_.reserve(other.free_.capacity());
    free_.assign(other.free_.begin(), other.free_.end());
  }
  ValueArena& operator=(const ValueArena&) = delete;

  // emplace moves `value` into a free entry and returns its index. It
  // allocates before it changes anything, so std::bad_alloc leaves the arena
  // as it was; so does a throwing move (the entry stays free).
  std::uint32_t emplace(V&& value) {
    if (free_.empty()) {
      reserve(1);
      return values_.emplace_back(std::move(value));
    }
    reserve_changes(1);
    const std::uint32_t i = free_.back();
    values_.assign(i, std::move(value));
    free_.pop_back();
    return i;
  }
  // reserve makes room for `count` more values, so that the next `count`
  // calls of emplace allocate nothing (see ChunkedArena::reserve for
  // `touch`). Throws std::bad_alloc and then changes nothing observable.
  void reserve(std::size_t count, FirstTouch touch = FirstTouch::kAllCores) {
    const bool shared = values_.shares_chunks();
    values_.reserve(count, touch);
    values_.reserve_changes(count);  // the free indices among them
    if (shared && !values_.shares_chunks()) reset_dropped();
    const std::size_t total = values_.size() + count;
    if (free_.capacity() <= total) free_.reserve(2 * total + 16);
  }
  // append_in_halves makes `count` values into an arena that holds none,
  // value i from make(i) at index i (see ChunkedArena::append_in_halves).
  // Its pages are touched as they fill, not all at once: a caller that
  // hands back the memory of what it has taken meanwhile (from_pairs) keeps
  // the two from being resident together.
  template <class Make>
  void append_in_halves(std::size_t count, std::size_t shared_from, const Make& make) {
    internal_check(values_.size() == 0, "the value arena was empty");
    reserve(count, FirstTouch::kOnUse);
    values_.append_in_halves(count, shared_from, make);
  }
  // erase resets entry `i`, which must hold a value, and frees its index.
  void erase(std::uint32_t i) {
    internal_check(free_.size() < free_.capacity(), "the free list has room for every entry");
    values_.assign_unless_shared(i, V{});
    free_.push_back(i);
  }
  const V& operator[](std::uint32_t i) const { return values_[i]; }
  std::size_t reserved_bytes() const {
    return values_.capacity() * sizeof(V) + values_.overlay_bytes() +
           free_.capacity() * sizeof(std::uint32_t);
  }

 private:
  // reserve_changes makes room to place `count` values at free indices.
  void reserve_changes(std::size_t count) {
    const bool shared = values_.shares_chunks();
    values_.reserve_changes(count);
    if (shared && !values_.shares_chunks()) reset_dropped();
  }
  // reset_dropped resets the values at the free indices, once no copy
  // shares them any longer: those removed while one did were left as they
  // were, for it.
  void reset_dropped() {
    for (const std::uint32_t i : free_) values_.assign_unless_shared(i, V{});
  }

  ChunkedArena<V> values_;
  std::vector<std::uint32_t> free_;  // indices of reset entries; capacity >= values_.size()
};

}  // namespace detail

template <TreeValue V>
class ConcurrentStore {
 public:
  ConcurrentStore() : branches_(kBranchesPoisoned), leaves_(kLeavesPoisoned) {}
  ConcurrentStore(ConcurrentStore&&) = default;
  ConcurrentStore& operator=(ConcurrentStore&&) = default;
  // Copying must be explicit (deep_copy).
  ConcurrentStore(const ConcurrentStore&) = delete;
  ConcurrentStore& operator=(const ConcurrentStore&) = delete;

  // deep_copy returns a store with the entries of this one, independent of
  // it: a write to either is never seen by the other. The two share the
  // slots and values copy-on-write (see chunked_arena.h); the copy takes the
  // index and the chunk lists. It holds the read lock of the branches and,
  // inside it, that of the leaves, always in this order. A poisoned lock
  // throws InternalError: a store that failed mid-write must not be cloned.
  ConcurrentStore deep_copy() const {
    std::optional<ConcurrentStore> copy;
    const TreeResult<void> done = branches_.read([&](const detail::NodeTable& table) {
      const TreeResult<void> inner = leaves_.read([&](const detail::ValueArena<V>& values) {
        copy = ConcurrentStore(detail::NodeTable(table), detail::ValueArena<V>(values));
      });
      if (!inner) internal_failure("deep_copy: " + inner.error().message());
    });
    if (!done) internal_failure("deep_copy: " + done.error().message());
    return std::move(*copy);
  }

  // branch_entries / leaf_entries copy out every entry under the map's read
  // lock (leaf_entries: both locks), in no defined order.
  [[nodiscard]] TreeResult<std::vector<std::pair<H256, BranchNode>>> branch_entries() const {
    return branches_.read([](const detail::NodeTable& table) {
      std::vector<std::pair<H256, BranchNode>> out;
      out.reserve(table.pair_count() + table.single_count());
      for (std::uint32_t s = 0; s < table.slot_end(); ++s)
        if (std::optional<BranchNode> branch = branch_at(table, s))
          out.emplace_back(table[s].word, std::move(*branch));
      return out;
    });
  }
  [[nodiscard]] TreeResult<std::vector<std::pair<H256, LeafNode<V>>>> leaf_entries() const {
    return flatten(branches_.read([&](const detail::NodeTable& table) {
      return leaves_.read([&](const detail::ValueArena<V>& values) {
        std::vector<std::pair<H256, LeafNode<V>>> out;
        out.reserve(table.leaf_count());
        for (std::uint32_t s = 0; s < table.slot_end(); ++s)
          if (table[s].flags & detail::kLeafEntry)
            out.emplace_back(table[s].word, LeafNode<V>{table[s].key, values[table[s].left]});
        return out;
      });
    }));
  }

  // for_each_leaf calls `f(key, value)` for every leaf entry under the
  // branches and leaves read locks (in that order, as every reader takes
  // them), in no defined order, so a caller can copy out only the entries it
  // wants. `f` must not call back into the store.
  template <class F>
  [[nodiscard]] TreeResult<void> for_each_leaf(F&& f) const {
    return flatten(branches_.read([&](const detail::NodeTable& table) {
      return leaves_.read([&](const detail::ValueArena<V>& values) {
        for (std::uint32_t s = 0; s < table.slot_end(); ++s)
          if (table[s].flags & detail::kLeafEntry) f(table[s].key, values[table[s].left]);
      });
    }));
  }

 private:
  // The tree walks the slots itself, under the locks taken here.
  friend class SparseMerkleTree<V>;
  friend struct StoreTestAccess<V>;

  ConcurrentStore(detail::NodeTable table, detail::ValueArena<V> values)
      : branches_(kBranchesPoisoned, std::move(table)), leaves_(kLeavesPoisoned, std::move(values)) {}

  template <class T>
  static TreeResult<T> flatten(TreeResult<TreeResult<T>> r) {
    if (!r) return std::unexpected(std::move(r.error()));
    return std::move(*r);
  }

  // branch_at returns the branch entry of slot `s`, or nullopt; a Pair's
  // children are given from the side of its key, as stored originally.
  static std::optional<BranchNode> branch_at(const detail::NodeTable& table, std::uint32_t s) {
    const detail::NodeSlot& slot = table[s];
    if (slot.flags & detail::kPairEntry) {
      const H256& left = table[slot.left].word;
      const H256& right = table[slot.right].word;
      const bool right_side = slot.key.get_bit(slot.fork_height);
      return BranchNode{slot.fork_height, slot.key,
                        Pair{right_side ? right : left, right_side ? left : right}};
    }
    if (slot.flags & detail::kSingleEntry) return BranchNode{0, slot.key, Single{slot.word}};
    return std::nullopt;
  }

  // The tree's hooks. read_nodes / write_nodes run `f` on the slots under
  // the branches lock; the value operations take the leaves lock (inside the
  // branches lock when called from `f`).
  template <class F>
  auto read_nodes(F&& f) const {
    return branches_.read(std::forward<F>(f));
  }
  template <class F>
  auto write_nodes(F&& f) {
    return branches_.write(std::forward<F>(f));
  }
  template <class F>
  [[nodiscard]] TreeResult<void> read_values(F&& f) const {
    return leaves_.read(std::forward<F>(f));
  }
  [[nodiscard]] TreeResult<V> read_value(std::uint32_t i) const {
    return leaves_.read([&](const detail::ValueArena<V>& values) { return values[i]; });
  }
  // place_value moves `value` into the value arena and returns its index.
  [[nodiscard]] TreeResult<std::uint32_t> place_value(V value) {
    return leaves_.write([&](detail::ValueArena<V>& values) { return values.emplace(std::move(value)); });
  }
  [[nodiscard]] TreeResult<void> drop_value(std::uint32_t i) {
    return leaves_.write([&](detail::ValueArena<V>& values) { values.erase(i); });
  }
  // place_values moves the values `value_at(i)` (a `V*`, or null for none)
  // for i in [0, count) into the value arena, after making room for all of
  // them, and returns their indices (kNoSlot where there was none).
  template <class ValueAt>
  [[nodiscard]] TreeResult<std::vector<std::uint32_t>> place_values(std::size_t count,
                                                                    ValueAt&& value_at) {
    return leaves_.write([&](detail::ValueArena<V>& values) {
      std::vector<std::uint32_t> indices(count, detail::kNoSlot);
      std::size_t present = 0;
      for (std::size_t i = 0; i < count; ++i) present += value_at(i) != nullptr;
      values.reserve(present);
      for (std::size_t i = 0; i < count; ++i)
        if (V* value = value_at(i)) indices[i] = values.emplace(std::move(*value));
      return indices;
    });
  }
  // drop_values frees every index of `indices` but kNoSlot.
  [[nodiscard]] TreeResult<void> drop_values(std::span<const std::uint32_t> indices) {
    return leaves_.write([&](detail::ValueArena<V>& values) {
      for (const std::uint32_t i : indices)
        if (i != detail::kNoSlot) values.erase(i);
    });
  }
  // values_usable fails with the Store error when the leaves lock is poisoned.
  [[nodiscard]] TreeResult<void> values_usable() const {
    return leaves_.read([](const detail::ValueArena<V>&) {});
  }

  detail::PoisonableLock<detail::NodeTable> branches_;
  detail::PoisonableLock<detail::ValueArena<V>> leaves_;
};

}  // namespace zol::smt

// SparseMerkleTree: an authenticated map from 256-bit keys to values,
// committed to by one root word.
//
// The root is that of the full binary tree of height 256 over all keys,
// whose leaves are hash_leaf(key, value word) and whose inner nodes merge
// their children (smt/hashing.h). Only the forks are stored (smt/node.h), in
// a ConcurrentStore. A read or write visits at most one branch per fork on
// the key's path and hashes at most once per fork. A batch of writes
// (apply_batch, from_pairs) ends where the same writes one by one end, but
// hashes each fork it reaches once for the whole batch
// (smt/detail/batch_plan.h, smt/detail/bulk_build.h).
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
#include "base/log.h"
#include "base/parallel.h"
#include "smt/detail/batch_order.h"
#include "smt/detail/batch_plan.h"
#include "smt/detail/bulk_build.h"
#include "smt/detail/huge_page_allocator.h"
#include "smt/hashing.h"
#include "smt/node.h"
#include "smt/proof_record.h"
#include "smt/store.h"
#include "smt/tree_error.h"
#include "smt/value.h"
#include "smt/write_columns.h"

namespace zol::smt {

// A path from the root visits at most one fork per height plus the final
// Single; a longer walk can only mean a cycle in a corrupted store.
inline constexpr std::size_t kMaxWalkSteps = 257;

// The fewest values of a batch or bulk build whose words are worked out on
// two cores: below, a thread costs more than the half it takes over.
inline constexpr std::size_t kSharedValueWords = 4096;

template <TreeValue V>
class SparseMerkleTree {
 public:
  // A new tree: empty store, zero root.
  SparseMerkleTree() = default;
  // Wraps an existing store whose entries produce `root`; finding the
  // root's slot scans the store once.
  SparseMerkleTree(const H256& root, ConcurrentStore<V> store)
      : root_(root), store_(std::move(store)) {
    if (root_.is_zero()) return;
    const TreeResult<std::uint32_t> slot =
        store_.read_nodes([&](const detail::NodeTable& table) { return table.find(root_); });
    root_slot_ = slot.value_or(detail::kNoSlot);  // a poisoned store fails on use
  }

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
    TreeResult<TreeResult<V>> read = store_.read_nodes([&](const detail::NodeTable& table) -> TreeResult<V> {
      std::uint32_t s = table.locate(root_, root_slot_);
      if (s == detail::kNoSlot) return std::unexpected(TreeError::missing_branch(root_));
      for (std::size_t step = 0; step < kMaxWalkSteps; ++step) {
        const detail::NodeSlot& slot = table[s];
        if (slot.flags & detail::kPairEntry) {
          s = key.get_bit(slot.fork_height) ? slot.right : slot.left;
          continue;
        }
        if (!(slot.flags & detail::kSingleEntry))
          return std::unexpected(TreeError::missing_branch(slot.word));
        if (key != slot.key) return V{};
        if (!(slot.flags & detail::kLeafEntry)) return std::unexpected(TreeError::missing_leaf(slot.word));
        return store_.read_value(slot.left);
      }
      internal_failure("tree read walked more than 257 branches: the store has a cycle");
    });
    if (!read) return std::unexpected(std::move(read.error()));
    return std::move(*read);
  }

  // update stores `value` under `key` (the empty value deletes the key) and
  // returns the new root. Errors: the store's Store error; MissingBranch when
  // the store lacks an entry the root refers to. On error the root keeps its
  // old value and the store its entries. Throws std::bad_alloc when memory
  // runs out; the tree is then unchanged and stays usable.
  [[nodiscard]] TreeResult<H256> update(const H256& key, V value) {
    const H256 leaf_word = hash_leaf(key, value_word(value));
    // The value goes into the leaves map first, under its own lock, so that
    // a throwing move poisons that map alone; it is dropped again if the
    // write fails, by error or by exception.
    std::uint32_t value_index = detail::kNoSlot;
    if (!leaf_word.is_zero()) {
      TreeResult<std::uint32_t> placed = store_.place_value(std::move(value));
      if (!placed) return std::unexpected(std::move(placed.error()));
      value_index = *placed;
    }
    const auto drop_placed = [&] {
      if (value_index != detail::kNoSlot) (void)store_.drop_value(value_index);
    };
    return commit_write(
        [&](detail::NodeTable& table) { return write_path(table, key, leaf_word, value_index); },
        drop_placed);
  }

  // The bulk paths take writes as a vector of `Write`s, each with its key in
  // `first` and its value reached through a `ValueOf` (moved from): by
  // default (key, value) pairs, but a caller whose input holds the values
  // in another form passes it as it is instead of copying it.
  struct PairValue {
    V& operator()(std::pair<H256, V>& pair) const { return pair.second; }
  };

  // from_pairs returns a new tree holding `pairs`: the tree that writing
  // them one by one, in order, into a new tree makes (a later pair for a key
  // replaces an earlier one, the empty value deletes), with the same store
  // entries. Each leaf and fork is hashed once, and the node table is filled
  // directly. Throws std::bad_alloc when memory runs out, having freed what
  // it built.
  template <class Write = std::pair<H256, V>, class ValueOf = PairValue>
  static SparseMerkleTree from_pairs(std::vector<Write> pairs, const ValueOf& value_of = {}) {
    // Memory peaks while the values move into their column, out of the
    // pairs they come from. So this thread takes the pairs from the back,
    // destroying each once its value has moved and handing the pages they
    // held back as they empty, while the front half moves on another core:
    // the input shrinks as the values' column grows.
    const std::size_t count = pairs.size();
    std::vector<H256> keys;
    keys.reserve(count);
    for (const auto& pair : pairs) keys.push_back(pair.first);
    static_assert(std::is_nothrow_move_constructible_v<V>, "values move on two threads");
    constexpr std::size_t kReleaseEvery = std::size_t{1} << 16;
    const bool shared = count >= WriteColumns<V>::kSharedFrom;
    Write* const front = pairs.data();  // the front half's thread never touches the vector
    const auto take = [&](std::size_t i) noexcept {
      if (shared && i < count / 2) return V(std::move(value_of(front[i])));
      V value = std::move(value_of(pairs.back()));
      pairs.pop_back();
      if (i % kReleaseEvery == 0) detail::release_unused_pages(pairs);
      return value;
    };
    WriteColumns<V> columns(std::move(keys), take);
    std::vector<Write>().swap(pairs);
    return from_columns(std::move(columns));
  }

  // from_columns is from_pairs for writes held as columns; the values'
  // column becomes the store's value arena, so no value moves again.
  static SparseMerkleTree from_columns(WriteColumns<V> columns) {
    SparseMerkleTree tree;
    const std::size_t count = columns.size();
    if (count == 0) return tree;
    internal_check(count < detail::kNoSlot, "a batch holds fewer than 2^32 - 1 writes");
    std::vector<detail::BatchWrite> order(count);
    fill_batch_order(order, [&](std::size_t i) -> const H256& { return columns.key(i); },
                     [&](std::size_t i) -> const V& { return columns.value(i); });
    std::vector<H256>().swap(columns.keys_);
    detail::order_batch(order);
    // The order keeps one write per key, the last; the values it does not
    // keep (replaced by a later write for their key, or deletions) are
    // dropped. Write i's value has index i.
    const bool deletes = std::any_of(order.begin(), order.end(),
                                     [](const detail::BatchWrite& w) { return w.word.is_zero(); });
    if (deletes || order.size() < count) {
      std::vector<bool> kept(count);
      for (const detail::BatchWrite& w : order)
        if (!w.word.is_zero()) kept[w.seq] = true;
      for (std::size_t i = 0; i < count; ++i)
        if (!kept[i]) columns.values_.erase(std::uint32_t(i));
    }
    tree.store_ = ConcurrentStore<V>(detail::NodeTable{}, std::move(columns.values_));
    const TreeResult<detail::BatchRoot> built =
        tree.store_.write_nodes([&](detail::NodeTable& table) {
          return detail::build_new_table(table, order);
        });
    internal_check(built.has_value(), "a new store has no poisoned lock");
    tree.root_ = built->word;
    tree.root_slot_ = built->slot;
    return tree;
  }

  // apply_batch writes `writes` as update would one by one, in order, and
  // returns the new root; the root and the store entries are those the
  // single writes would leave. Each fork the batch reaches is hashed once.
  // Errors: as update (the first missing entry the batch's walk meets); on
  // error the tree is unchanged. All or nothing: everything is worked out
  // and room made before the first change, so std::bad_alloc (thrown) also
  // leaves the tree unchanged and usable. The values are moved out of
  // `writes` (see PairValue for the form of a write).
  template <class Write = std::pair<H256, V>, class ValueOf = PairValue>
  [[nodiscard]] TreeResult<H256> apply_batch(std::vector<Write> writes,
                                             const ValueOf& value_of = {}) {
    if (writes.empty()) return root_;
    const std::vector<detail::BatchWrite> order = ordered_batch(writes, value_of);
    // The values go into the leaves map first, under its own lock, as in
    // update; they are dropped again if the batch fails.
    TreeResult<std::vector<std::uint32_t>> placed = place_batch_values(writes, order, value_of);
    if (!placed) return std::unexpected(std::move(placed.error()));
    const auto drop_placed = [&] { (void)store_.drop_values(*placed); };
    detail::BatchPlan plan;
    return commit_write(
        [&](detail::NodeTable& table) -> TreeResult<Root> {
          TreeResult<void> planned = plan.plan(table, root_, root_slot_, order);
          if (!planned) return std::unexpected(std::move(planned.error()));
          plan.reserve(table);
          const detail::BatchRoot root = plan.commit(table, *placed);
          const TreeResult<void> dropped = store_.drop_values(plan.dropped_values());
          internal_check(dropped.has_value(), "the leaves lock took the new values just before");
          return Root{root.word, root.slot};
        },
        drop_placed);
  }

  // merkle_proof builds the proof record for `keys` (any order, duplicates
  // allowed) against the current root; see smt/proof_record.h.
  [[nodiscard]] TreeResult<MerkleProofRecord> merkle_proof(std::span<const H256> keys) const {
    TreeResult<TreeResult<MerkleProofRecord>> built =
        store_.read_nodes([&](const detail::NodeTable& table) {
          return build_merkle_proof(table, root_, root_slot_, keys);
        });
    if (!built) return std::unexpected(std::move(built.error()));
    return std::move(*built);
  }

  // deep_copy returns a tree with the same root and the same store entries,
  // independent of this one (slot for slot, so the root's slot carries
  // over): the two share the store copy-on-write (ConcurrentStore::
  // deep_copy). Throws std::bad_alloc when memory runs out, having freed
  // what it copied.
  SparseMerkleTree deep_copy() const {
    SparseMerkleTree copy;
    copy.root_ = root_;
    copy.root_slot_ = root_slot_;
    copy.store_ = store_.deep_copy();
    return copy;
  }

 private:
  // write_path does the write of `key` under the branches lock: the new leaf
  // (`leaf_word`, value at `value_index`) or none when `leaf_word` is zero.
  // It walks down, hashes the new path, and only then changes the slots, so
  // a failed walk changes nothing. Each way of changing them reserves what it
  // needs before its first change, and the values it drops go to a free list
  // that always has room, so an allocation failure changes nothing either.
  struct Root {
    H256 word;
    std::uint32_t slot;  // kNoSlot for the zero root
  };
  TreeResult<Root> write_path(detail::NodeTable& table, const H256& key, const H256& leaf_word,
                              std::uint32_t value_index) {
    // Siblings met on the way down, root first, by slot. Plain arrays keep
    // these uninitialised instead of zeroed per write.
    struct PathEntry {
      std::uint8_t height;
      std::uint32_t sibling;
    };
    std::array<PathEntry, 256> path;
    std::array<std::uint32_t, 256> descended;  // Pairs the key passes through
    std::size_t depth = 0, passed = 0;
    const auto push = [&](std::uint8_t height, std::uint32_t sibling) {
      internal_check(depth < path.size(), "a write path holds at most one fork per height");
      path[depth++] = PathEntry{height, sibling};
    };
    std::uint32_t old_leaf = detail::kNoSlot;  // the key's present leaf, replaced or deleted

    if (!root_.is_zero()) {
      std::uint32_t s = table.locate(root_, root_slot_);
      if (s == detail::kNoSlot) return std::unexpected(TreeError::missing_branch(root_));
      for (std::size_t step = 0;; ++step) {
        internal_check(step < kMaxWalkSteps, "a write walks at most 257 branches");
        const detail::NodeSlot& slot = table[s];
        if (slot.flags & detail::kPairEntry) {
          const std::uint8_t height = std::max(key.fork_height(slot.key), slot.fork_height);
          if (slot.fork_height < height) {
            // The key leaves this subtree above its fork: the whole subtree
            // becomes the sibling and its entry stays.
            push(height, s);
            break;
          }
          // This Pair is replaced on the way back up. A sound store has
          // one Pair per height on any path; a corrupted one may loop.
          internal_check(passed < descended.size(), "a write passes at most one Pair per height");
          descended[passed++] = s;
          const bool right = key.get_bit(height);
          const std::uint32_t sibling = right ? slot.left : slot.right;
          push(height, sibling);
          s = right ? slot.right : slot.left;
          continue;
        }
        if (!(slot.flags & detail::kSingleEntry))
          return std::unexpected(TreeError::missing_branch(slot.word));
        if (key == slot.key) {
          old_leaf = s;  // the old value is being replaced or deleted
        } else {
          push(key.fork_height(slot.key), s);
        }
        break;
      }
    }
    const bool drops_value = old_leaf != detail::kNoSlot && (table[old_leaf].flags & detail::kLeafEntry);
    if (drops_value) {
      if (TreeResult<void> usable = store_.values_usable(); !usable)
        return std::unexpected(std::move(usable.error()));
    }

    // Hash the whole path. The siblings' words start loading a few Keccak
    // calls ahead of their use, a few lines per call, so that the misses
    // overlap the hashing without filling the line buffers; so do the index
    // lines of the old and the new leaf word.
    constexpr std::size_t kAhead = 4;
    for (std::size_t i = depth; i-- > 0 && i + kAhead >= depth;) table.prefetch_word(path[i].sibling);
    if (old_leaf != detail::kNoSlot) table.prefetch(table[old_leaf].word);
    if (!leaf_word.is_zero()) table.prefetch(leaf_word);
    std::array<std::array<std::uint8_t, 32>, 256> parents;  // parents[i]: merge at path[i]
    std::size_t pairs = 0;
    H256 node = leaf_word;
    for (std::size_t i = depth; i-- > 0;) {
      if (i >= kAhead) table.prefetch_word(path[i - kAhead].sibling);
      const H256& sibling = table[path[i].sibling].word;
      const H256 parent = key.get_bit(path[i].height) ? merge(sibling, node) : merge(node, sibling);
      if (!node.is_zero()) {
        ++pairs;
      } else {
        internal_check(pairs == 0, "a non-zero word never merges to zero");
      }
      parents[i] = parent.bytes;
      node = parent;
    }

    // Most writes keep the shape of the path: each Pair the key passed
    // through is replaced by one at the same height with the same sibling,
    // so its slot takes the new word in place. An overwrite also keeps the
    // leaf's slot; a new key adds its leaf and one Pair at the bottom. The
    // leaf word must not already be in the index under another slot (only
    // a store changed directly could hold it).
    if (!leaf_word.is_zero()) {
      const std::uint32_t existing = table.find_leaf_word(leaf_word);
      constexpr std::uint8_t kLeafAndSingle = detail::kLeafEntry | detail::kSingleEntry;
      if (old_leaf != detail::kNoSlot && passed == depth && existing != detail::kNoSlot &&
          existing != old_leaf) {
        // Falls through to the general case.
      } else if (old_leaf != detail::kNoSlot && passed == depth &&
                 (table[old_leaf].flags & kLeafAndSingle) == kLeafAndSingle) {
        table.reserve(1);
        const std::uint32_t old_value = table[old_leaf].left;
        table.mutable_slot(old_leaf).left = value_index;
        table.rename_leaf(old_leaf, leaf_word);
        rename_path(table, key, descended, passed, parents);
        drop_value_unchecked(old_value);
        return Root{node, passed > 0 ? descended[0] : old_leaf};
      } else if (old_leaf == detail::kNoSlot && depth == passed + 1 && existing == detail::kNoSlot) {
        table.reserve(2);
        const std::uint32_t leaf = table.new_slot(leaf_word);
        detail::NodeSlot& leaf_slot = table.mutable_slot(leaf);
        leaf_slot.key = key;
        leaf_slot.left = value_index;
        table.add_leaf_flags(leaf, kLeafAndSingle);
        const PathEntry bottom = path[passed];
        const bool right = key.get_bit(bottom.height);
        const std::uint32_t fork = table.new_slot(H256{parents[passed]});
        table.set_pair(fork, bottom.height, key, right ? bottom.sibling : leaf,
                       right ? leaf : bottom.sibling);
        if (passed > 0) {
          // The lowest Pair passed through now names the new fork where it
          // named the subtree that became the fork's sibling.
          detail::NodeSlot& above = table.mutable_slot(descended[passed - 1]);
          (key.get_bit(above.fork_height) ? above.right : above.left) = fork;
          ++table.mutable_slot(fork).refs;
          --table.mutable_slot(bottom.sibling).refs;
        }
        rename_path(table, key, descended, passed, parents);
        return Root{node, passed > 0 ? descended[0] : fork};
      }
    }

    // The general case. After the reserve nothing allocates or throws. The
    // siblings are pinned while the Pairs that named them are cleared, so
    // that none is freed before its new Pair names it.
    table.reserve(pairs + 1);
    for (std::size_t i = 0; i < depth; ++i) ++table.mutable_slot(path[i].sibling).refs;
    for (std::size_t i = 0; i < passed; ++i) table.clear_pair(descended[i]);
    std::uint32_t old_value = detail::kNoSlot;
    if (old_leaf != detail::kNoSlot) {
      if (table[old_leaf].flags & detail::kLeafEntry) old_value = table[old_leaf].left;
      table.remove_leaf_flags(old_leaf, detail::kLeafEntry | detail::kSingleEntry);
      table.release(old_leaf);
    }
    std::uint32_t child = detail::kNoSlot;
    std::uint32_t stale_value = detail::kNoSlot;  // a leaf entry found off the path
    if (!leaf_word.is_zero()) {
      table.prefetch_free_slot();
      child = table.find_leaf_word(leaf_word);
      if (child == detail::kNoSlot) child = table.new_slot(leaf_word);
      detail::NodeSlot& leaf = table.mutable_slot(child);
      if (leaf.flags & detail::kLeafEntry) stale_value = leaf.left;
      leaf.key = key;
      leaf.left = value_index;
      table.add_leaf_flags(child, detail::kLeafEntry | detail::kSingleEntry);
    }
    for (std::size_t i = depth; i-- > 0;) {
      const std::uint32_t sibling = path[i].sibling;
      if (child == detail::kNoSlot) {
        child = sibling;  // a deleted leaf: the sibling passes up unchanged
        continue;
      }
      // A new Pair word has no slot: it is the hash of a subtree that the
      // store holds nowhere else (the Pairs it replaces were freed above).
      table.prefetch_free_slot();
      const std::uint32_t p = table.new_slot(H256{parents[i]});
      const bool right = key.get_bit(path[i].height);
      table.set_pair(p, path[i].height, key, right ? sibling : child, right ? child : sibling);
      child = p;
    }
    for (std::size_t i = 0; i < depth; ++i) {
      --table.mutable_slot(path[i].sibling).refs;
      table.release(path[i].sibling);
    }
    for (const std::uint32_t v : {old_value, stale_value})
      if (v != detail::kNoSlot) drop_value_unchecked(v);
    return Root{node, child};
  }

  // commit_write runs `write` (NodeTable& -> TreeResult<Root>) under the
  // branches lock and makes its root the tree's. When it fails, by error or
  // by exception, `drop_placed` drops the values placed for it, so that the
  // tree stays as it was.
  template <class Write, class DropPlaced>
  TreeResult<H256> commit_write(const Write& write, const DropPlaced& drop_placed) {
    TreeResult<TreeResult<Root>> written = [&] {
      try {
        return store_.write_nodes(write);
      } catch (...) {
        drop_placed();
        throw;
      }
    }();
    if (!written || !*written) {
      drop_placed();
      return std::unexpected(!written ? std::move(written.error()) : std::move(written->error()));
    }
    root_ = (*written)->word;
    root_slot_ = (*written)->slot;
    return root_;
  }

  // ordered_batch returns the keys of `writes` in tree order, each once,
  // with the leaf word and position of its last write (detail::order_batch).
  template <class Write, class ValueOf>
  static std::vector<detail::BatchWrite> ordered_batch(std::vector<Write>& writes,
                                                       const ValueOf& value_of) {
    internal_check(writes.size() < detail::kNoSlot, "a batch holds fewer than 2^32 - 1 writes");
    std::vector<detail::BatchWrite> order(writes.size());
    fill_batch_order(order, [&](std::size_t i) -> const H256& { return writes[i].first; },
                     [&](std::size_t i) -> const V& { return value_of(writes[i]); });
    detail::order_batch(order);
    return order;
  }

  // fill_batch_order sets order[i] to write i: its key, its value's word and
  // its position. A value's word may cost several Keccak calls (an encoding
  // longer than a Keccak block), the most of a batch after the forks. Working
  // one out may raise diagnostic events, which belong to the calling thread;
  // when no event is wanted, half of a large batch's words are worked out on
  // another core.
  template <class KeyAt, class ValueAt>
  static void fill_batch_order(std::vector<detail::BatchWrite>& order, const KeyAt& key_at,
                               const ValueAt& value_at) {
    const auto fill = [&](std::size_t begin, std::size_t end) {
      const V* values[kKeccakBatch];
      H256 words[kKeccakBatch];
      for (std::size_t i = begin; i < end; i += kKeccakBatch) {
        const std::size_t count = std::min(kKeccakBatch, end - i);
        for (std::size_t k = 0; k < count; ++k) values[k] = &value_at(i + k);
        words_of<V>(std::span(values, count), std::span(words, count));
        for (std::size_t k = 0; k < count; ++k)
          order[i + k] = {key_at(i + k), words[k], std::uint32_t(i + k)};
      }
    };
    if (order.size() >= kSharedValueWords && !log::enabled(log::Level::kTrace) &&
        !log::enabled(log::Level::kDebug)) {
      const std::size_t half = order.size() / 2;
      run_beside([&] { fill(0, half); }, [&] { fill(half, order.size()); });
    } else {
      fill(0, order.size());
    }
  }

  // place_batch_values moves the value of each write of `order` that is not
  // a deletion into the store and returns the value indices by position in
  // `order` (kNoSlot for a deletion). The values are taken in batch order,
  // so that the batch is read front to back once. Errors: the leaves map's
  // Store error. Throws std::bad_alloc before any value moves.
  template <class Write, class ValueOf>
  TreeResult<std::vector<std::uint32_t>> place_batch_values(
      std::vector<Write>& writes, std::span<const detail::BatchWrite> order,
      const ValueOf& value_of) {
    std::vector<std::uint32_t> indices(order.size(), detail::kNoSlot);
    std::vector<std::uint32_t> position(writes.size(), detail::kNoSlot);  // in `order`, by write
    for (std::size_t w = 0; w < order.size(); ++w)
      if (!order[w].word.is_zero()) position[order[w].seq] = std::uint32_t(w);
    TreeResult<std::vector<std::uint32_t>> by_write =
        store_.place_values(writes.size(), [&](std::size_t i) -> V* {
          return position[i] == detail::kNoSlot ? nullptr : &value_of(writes[i]);
        });
    if (!by_write) return std::unexpected(std::move(by_write.error()));
    for (std::size_t w = 0; w < order.size(); ++w) indices[w] = (*by_write)[order[w].seq];
    return indices;
  }

  // rename_path gives the first `passed` Pairs of a write path their new
  // words (`parents`) and the writing key, in place.
  static void rename_path(detail::NodeTable& table, const H256& key,
                          const std::array<std::uint32_t, 256>& descended, std::size_t passed,
                          const std::array<std::array<std::uint8_t, 32>, 256>& parents) {
    for (std::size_t i = 0; i < passed; ++i) {
      detail::NodeSlot& pair = table.mutable_slot(descended[i]);
      pair.word = H256{parents[i]};
      pair.key = key;
    }
  }

  // drop_value_unchecked frees value `v`; the write checked at its start
  // that the leaves lock is usable (and a write is never concurrent).
  void drop_value_unchecked(std::uint32_t v) {
    const TreeResult<void> dropped = store_.drop_value(v);
    internal_check(dropped.has_value(), "the leaves lock was usable at the start of the write");
  }

  H256 root_{};
  // The root's slot, or kNoSlot; only a hint, checked against the slot's
  // word before use (the store can be changed directly).
  std::uint32_t root_slot_ = detail::kNoSlot;
  ConcurrentStore<V> store_;
};

}  // namespace zol::smt

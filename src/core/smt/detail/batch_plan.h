// BatchPlan: the changes a batch of writes makes to a tree's node table,
// worked out in full before the first change.
//
// `plan` walks the part of the tree that the batch touches, splitting the
// batch's keys by the bit of each fork, and hashes every fork of the new
// tree that the batch reaches exactly once; it changes nothing. `reserve`
// then makes room for every slot and index entry that `commit` will take,
// so that `commit` neither allocates nor fails. A batch that fails while
// planning or reserving leaves the table as it was.
//
// The result is the table that writing the batch's keys one by one, in
// batch order, would leave: the same entries under the same words. That
// includes the key each Pair keeps: a one-by-one write gives every Pair on
// its path its own key (a deletion too, even of an absent key), so a Pair
// keeps the key of the latest write in the batch under it, or its old key
// when no write of the batch lies under it. Slots may be numbered
// differently; nothing observable depends on slot order.
//
// The two halves of each split are independent: they read the table and
// append to the plan, never looking at what the other half appended. So
// the first split with enough writes on both sides is worked out on two
// cores, the right half appending to a plan of its own that is joined
// afterwards (see merge_halves).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/h256.h"
#include "smt/detail/batch_order.h"
#include "smt/detail/node_table.h"
#include "smt/tree_error.h"

namespace zol::smt::detail {

class BatchPlan {
 public:
  // plan works out the tree that `writes` make of the tree under `root`
  // (`root_slot` is a hint, see NodeTable::locate). `writes` come from
  // order_batch (tree order, distinct keys, leaf words) and must outlive
  // the plan. Errors: MissingBranch with the word of the first entry the
  // walk needs and the table lacks. Throws InternalError when fork heights
  // do not fall along a path (a corrupted store), std::bad_alloc when
  // memory runs out; the table is unchanged in every case.
  [[nodiscard]] TreeResult<void> plan(const NodeTable& table, const H256& root,
                                      std::uint32_t root_slot, std::span<const BatchWrite> writes);

  // dropped_values lists the value indices of the leaves the batch replaces
  // or deletes; after commit, also those of stale leaf entries it took over.
  std::span<const std::uint32_t> dropped_values() const { return dropped_; }

  // reserve makes room in `table` for everything commit adds. Throws
  // std::bad_alloc and then changes nothing observable.
  void reserve(NodeTable& table) const;

  // commit makes the planned changes and returns the new root;
  // `value_indices[i]` is the value index of writes[i]'s new leaf (unused
  // for a deletion). Requires a successful plan and reserve on the same,
  // unchanged table; allocates nothing.
  BatchRoot commit(NodeTable& table, std::span<const std::uint32_t> value_indices);

 private:
  static constexpr std::uint32_t kNoWrite = 0xffff'ffffu;
  // The fewest writes on each side of a split that is worked out on two
  // cores: below, a thread costs more than the half it would take over.
  static constexpr std::size_t kSharedHalf = 512;

  enum class Made : std::uint8_t {
    kNothing,  // an empty subtree
    kKept,     // an existing subtree, unchanged: `ref` is its slot
    kLeaf,     // a new leaf: `ref` is the index of its write
    kFork,     // a new fork: `ref` is its index in forks_
  };
  struct Child {
    std::uint32_t ref;
    Made made;
  };
  // Outcome: the subtree that a range of the batch makes of a region.
  struct Outcome {
    Child child;
    std::uint32_t latest;  // the write of the range with the highest seq, or kNoWrite
  };
  // A new fork. Its word is hashed once a few thousand forks wait (see
  // hash_waiting), rank by rank: 1 over two leaves or kept subtrees, one
  // more than its higher new child.
  struct Fork {
    H256 word;
    Child left, right;
    std::uint32_t latest;  // the write whose key the Pair keeps
    std::uint32_t reuse;   // the slot of the Pair it rebuilds in place, or kNoSlot
    std::uint32_t slot;    // set by commit
    std::uint16_t rank;
    std::uint8_t height;
  };
  struct Range {
    std::size_t begin, end;
    bool empty() const { return begin == end; }
  };

  TreeResult<Outcome> merge_into(std::uint32_t slot, Range range, unsigned limit);
  void merge_halves(std::uint32_t left_slot, Range left, std::uint32_t right_slot, Range right,
                    unsigned limit, TreeResult<Outcome>& l, TreeResult<Outcome>& r);
  TreeResult<Outcome> merge_around(std::uint32_t slot, const H256& key, Range range,
                                   std::uint8_t top);
  Outcome build(Range range);
  Outcome join(std::uint8_t height, const Outcome& left, const Outcome& right);
  Outcome kept(std::uint32_t slot);
  // split returns the writes of `range` whose bit `height` is 0, then those
  // whose bit is 1; the keys of `range` agree on every bit above `height`.
  std::pair<Range, Range> split(Range range, std::uint8_t height) const;
  // reach returns the highest bit at which `key` differs from a key of
  // `range` (the ends suffice: the range is sorted), 0 when it differs
  // from none or only at bit 0.
  std::uint8_t reach(const H256& key, Range range) const;
  std::uint32_t slot_of(Child child) const;
  const H256& word_of(Child child) const;
  // hash_waiting hashes the words of forks_[hashed_, end) (hash_by_rank).
  // Forks are added children first, so they can be hashed at any time.
  void hash_waiting();

  const NodeTable* table_ = nullptr;
  bool may_share_ = true;  // no split has been handed to another core yet
  std::span<const BatchWrite> writes_;
  Outcome root_{};
  std::size_t new_leaves_ = 0;
  std::vector<Fork> forks_;                // children before parents
  std::size_t hashed_ = 0;                 // forks_[0, hashed_) have their words
  std::vector<std::uint32_t> cleared_;     // slots of Pairs the batch takes out
  std::vector<std::uint32_t> removed_;     // slots of leaves the batch replaces or deletes
  std::vector<std::uint32_t> dropped_;     // value indices to drop after commit
  std::vector<std::uint32_t> leaf_slots_;  // by write index, set by commit
};

}  // namespace zol::smt::detail

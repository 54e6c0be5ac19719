// build_new_table: a tree's node table filled straight from an ordered
// batch, for a tree built from nothing.
//
// With no old tree to merge with, nothing needs planning: the table is new
// and private to the build (a failed build throws it away), so the slots
// are filled as the forks are hashed. A subtree of k leaves takes 2k − 1
// slots (its leaves and k − 1 forks), laid out children first; the slots
// of each half of a split are known before either half is built, so the
// two halves touch disjoint slots. Those of a large build are built on two
// cores, their index entries and entry counts added after both.
#pragma once

#include <cstdint>
#include <span>

#include "base/h256.h"
#include "smt/detail/batch_order.h"
#include "smt/detail/node_table.h"

namespace zol::smt::detail {

// build_new_table fills `table`, which must have no slots, with the tree of
// `writes` (from order_batch; deletions are left out) and returns its root.
// A write's value lies at the index of its `seq` in the store's values.
// Every Pair keeps the key of the latest write under it, as
// writing the batch one by one into an empty tree leaves it. Throws
// std::bad_alloc when memory runs out (the table may then hold part of the
// tree).
BatchRoot build_new_table(NodeTable& table, std::span<const BatchWrite> writes);

}  // namespace zol::smt::detail

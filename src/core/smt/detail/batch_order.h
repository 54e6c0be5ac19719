// The order of a batch of tree writes: the keys in tree order, each once,
// with the position of its last write.
//
// A batch applied at once must end where the same writes applied one by one
// end. Per key only the last write counts (it replaces or deletes whatever
// the earlier ones left), and its position still matters: every fork keeps
// the key of the latest write under it (see batch_plan.h).
#pragma once

#include <cstdint>
#include <vector>

#include "base/h256.h"

namespace zol::smt::detail {

// BatchWrite: a key of a batch, the word of its last write and that
// write's position.
struct BatchWrite {
  H256 key;
  // The value word of the write; once the batch is in order, the leaf
  // word (zero for a deletion).
  H256 word;
  std::uint32_t seq;  // index, in the caller's batch, of the write
};

// BatchRoot: the root a batch leaves, with its slot.
struct BatchRoot {
  H256 word;
  std::uint32_t slot;  // kNoSlot for the zero root
};

// tree_order_less orders keys as the tree lays them out from left to right:
// by bit 255 first (the top bit of byte 31) down to bit 0, which is the
// order of the keys read as 256-bit little-endian numbers.
inline bool tree_order_less(const H256& a, const H256& b) {
  for (int lane = 3; lane >= 0; --lane) {
    std::uint64_t x = 0, y = 0;
    for (int i = 7; i >= 0; --i) {
      x = (x << 8) | a.bytes[std::size_t(8 * lane + i)];
      y = (y << 8) | b.bytes[std::size_t(8 * lane + i)];
    }
    if (x != y) return x < y;
  }
  return false;
}

// order_batch sorts `writes` (each write's `seq` distinct) into tree
// order, keeps for each key only the write with the highest `seq`, and
// turns each value word into its leaf word.
void order_batch(std::vector<BatchWrite>& writes);

}  // namespace zol::smt::detail

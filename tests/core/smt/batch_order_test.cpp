#include "smt/detail/batch_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "smt/hashing.h"

namespace zol::smt::detail {
namespace {

// expected_order is order_batch by its definition: tree order, the last
// write of each key, each value word turned into its leaf word.
std::vector<BatchWrite> expected_order(std::vector<BatchWrite> writes) {
  std::sort(writes.begin(), writes.end(), [](const BatchWrite& a, const BatchWrite& b) {
    if (a.key != b.key) return tree_order_less(a.key, b.key);
    return a.seq < b.seq;
  });
  std::vector<BatchWrite> out;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    if (i + 1 < writes.size() && writes[i].key == writes[i + 1].key) continue;
    BatchWrite w = writes[i];
    if (!w.word.is_zero()) w.word = hash_leaf(w.key, w.word);
    out.push_back(w);
  }
  return out;
}

// Large batches are sorted on two cores, parted on the highest bit at which
// their keys differ, or in halves merged after when they part unevenly:
// both give the order of one sort. `top_share` is the share of keys whose
// top byte (the first in tree order) is set, so that they part there.
TEST(BatchOrder, LargeBatchesSortAsOneCoreWould) {
  std::mt19937_64 rng(7);
  for (const unsigned top_share : {50u, 10u, 0u}) {
    SCOPED_TRACE(top_share);
    std::vector<BatchWrite> writes(70'000);
    for (std::uint32_t i = 0; i < writes.size(); ++i) {
      BatchWrite& w = writes[i];
      for (std::size_t b = 0; b < 4; ++b) w.key.bytes[b] = std::uint8_t(rng() % 16);  // keys repeat
      w.key.bytes[31] = rng() % 100 < top_share ? 0x80 : 0;
      w.word.bytes[0] = std::uint8_t(rng() % 8 == 0 ? 1 : 0);  // most delete: few hashes
      w.seq = i;
    }
    // Writes come in seq order; order_batch needs only distinct seqs.
    std::shuffle(writes.begin(), writes.end(), rng);
    const std::vector<BatchWrite> expected = expected_order(writes);
    order_batch(writes);
    ASSERT_EQ(writes.size(), expected.size());
    for (std::size_t i = 0; i < writes.size(); ++i) {
      ASSERT_EQ(writes[i].key, expected[i].key) << i;
      ASSERT_EQ(writes[i].seq, expected[i].seq) << i;
      ASSERT_EQ(writes[i].word, expected[i].word) << i;
    }
  }
}

}  // namespace
}  // namespace zol::smt::detail

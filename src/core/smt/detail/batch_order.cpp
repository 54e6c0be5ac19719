#include "smt/detail/batch_order.h"

#include <algorithm>
#include <cstddef>

#include "base/parallel.h"
#include "smt/hashing.h"

namespace zol::smt::detail {

namespace {

// A function object, not a function: std::sort then inlines it.
constexpr auto batch_order_less = [](const BatchWrite& a, const BatchWrite& b) {
  if (tree_order_less(a.key, b.key)) return true;
  if (tree_order_less(b.key, a.key)) return false;
  return a.seq < b.seq;
};

// merge_sorted_halves sorts the halves of `writes` on two cores and merges
// them, the left half copied out first so that the merge can write in
// place: its output never overtakes the right half's next element.
void merge_sorted_halves(std::vector<BatchWrite>& writes) {
  const auto middle = writes.begin() + std::ptrdiff_t(writes.size() / 2);
  run_beside([&] { std::sort(middle, writes.end(), batch_order_less); },
             [&] { std::sort(writes.begin(), middle, batch_order_less); });
  const std::vector<BatchWrite> left(writes.begin(), middle);
  auto out = writes.begin();
  auto right = middle;
  for (auto next = left.begin(); next != left.end();)
    *out++ = right != writes.end() && batch_order_less(*right, *next) ? *right++ : *next++;
}

// sort_writes sorts a large batch on two cores. The keys agree above the
// highest bit at which any two differ, so those with that bit clear all
// come first in tree order: parted on it, each side is sorted on a core of
// its own, with no merge and no copy. Keys that part unevenly (a quarter
// or less on one side) are sorted in halves and merged instead.
void sort_writes(std::vector<BatchWrite>& writes) {
  constexpr std::size_t kSharedHalf = std::size_t{1} << 15;
  if (writes.size() < 2 * kSharedHalf) {
    std::sort(writes.begin(), writes.end(), batch_order_less);
    return;
  }
  H256 differing;  // every bit at which some key differs from the first
  for (const BatchWrite& w : writes)
    for (std::size_t b = 0; b < differing.bytes.size(); ++b)
      differing.bytes[b] |= std::uint8_t(w.key.bytes[b] ^ writes.front().key.bytes[b]);
  const std::uint8_t top = differing.fork_height(H256{});
  const auto middle = std::partition(writes.begin(), writes.end(),
                                     [top](const BatchWrite& w) { return !w.key.get_bit(top); });
  const auto side = std::size_t(std::min(middle - writes.begin(), writes.end() - middle));
  if (side <= writes.size() / 4) {
    merge_sorted_halves(writes);
    return;
  }
  run_beside([&] { std::sort(middle, writes.end(), batch_order_less); },
             [&] { std::sort(writes.begin(), middle, batch_order_less); });
}

}  // namespace

void order_batch(std::vector<BatchWrite>& writes) {
  sort_writes(writes);
  // Each run of one key ends with its last write.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    if (i + 1 < writes.size() && writes[i].key == writes[i + 1].key) continue;
    writes[kept++] = writes[i];
  }
  writes.resize(kept);
  // Leaf hashes are independent of each other, so they are made eight at a
  // time and shared out over the cores; below a few thousand a thread costs
  // more than it saves. A deletion's zero word stays zero (hash_leaf).
  constexpr std::size_t kMinLeavesPerThread = 2048;
  for_each_chunk(writes.size(), kMinLeavesPerThread, [&writes](std::size_t begin, std::size_t end) {
    PairHashes hashes;
    for (std::size_t i = begin; i < end; ++i)
      if (!writes[i].word.is_zero()) hashes.add(writes[i].key, writes[i].word, writes[i].word);
    hashes.flush();
  });
}

}  // namespace zol::smt::detail

#include "smt/detail/batch_order.h"

#include <algorithm>
#include <cstddef>

#include "base/parallel.h"
#include "smt/hashing.h"

namespace zol::smt::detail {

void order_batch(std::vector<BatchWrite>& writes) {
  std::sort(writes.begin(), writes.end(), [](const BatchWrite& a, const BatchWrite& b) {
    if (tree_order_less(a.key, b.key)) return true;
    if (tree_order_less(b.key, a.key)) return false;
    return a.seq < b.seq;
  });
  // Each run of one key ends with its last write.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    if (i + 1 < writes.size() && writes[i].key == writes[i + 1].key) continue;
    writes[kept++] = writes[i];
  }
  writes.resize(kept);
  // Leaf hashes are independent of each other, so they are shared out over
  // the cores; below a few thousand a thread costs more than it saves.
  constexpr std::size_t kMinLeavesPerThread = 2048;
  for_each_chunk(writes.size(), kMinLeavesPerThread, [&writes](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i)
      writes[i].word = hash_leaf(writes[i].key, writes[i].word);
  });
}

}  // namespace zol::smt::detail

#include "base/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace zol {
namespace {

// Every index is visited exactly once, in chunks of at least the minimum,
// the last one on the calling thread, and on more than one thread when
// there is work enough and a second core.
TEST(ForEachChunk, CoversTheRangeOnceInChunksNoSmallerThanTheMinimum) {
  struct Case {
    std::size_t count, min_chunk;
  };
  for (const Case c : {Case{0, 4}, Case{1, 4}, Case{7, 4}, Case{8, 4}, Case{100'003, 1'000},
                       Case{5, 0}}) {
    SCOPED_TRACE(testing::Message() << c.count << " by " << c.min_chunk);
    std::vector<std::atomic<int>> visits(c.count);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id last_chunk_thread;
    for_each_chunk(c.count, c.min_chunk, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) ++visits[i];
      const std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
      if (end == c.count) last_chunk_thread = std::this_thread::get_id();
      if (c.count >= c.min_chunk && c.min_chunk > 0)
        EXPECT_GE(end - begin, c.min_chunk);
    });
    for (const auto& v : visits) EXPECT_EQ(v.load(), 1);
    EXPECT_EQ(last_chunk_thread, caller);
    EXPECT_LE(threads.size(), parallel_cores());
    if (parallel_cores() > 1 && c.min_chunk > 0 && c.count >= 2 * c.min_chunk)
      EXPECT_GT(threads.size(), 1u);  // the work was shared out
  }
}

}  // namespace
}  // namespace zol

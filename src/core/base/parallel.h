// Independent pieces of one call's work on the machine's cores.
//
// Threads are started for the call and joined before it returns: nothing
// outlives the work, so a process forked later (Python's multiprocessing
// does so) starts clean and uses its cores the same way. A persistent pool
// would not come back in such a child: measured with Debian's oneTBB
// 2021.8, a forked child ran all its parallel work on one thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace zol {

// The cores work is split over: std::thread::hardware_concurrency(), at
// least 1, read once.
std::size_t parallel_cores() noexcept;

// for_each_chunk calls `work(begin, end)` on consecutive chunks that cover
// [0, count), at most one per core and none smaller than `min_chunk`, the
// last one on the calling thread, and returns when every chunk is done.
// `work` must be safe to run on several threads at once on disjoint chunks,
// must not throw, and must raise no log event (events belong to the calling
// thread's call). A thread that cannot be started leaves its chunk to the
// calling thread.
template <class Work>
void for_each_chunk(std::size_t count, std::size_t min_chunk, const Work& work) noexcept {
  const std::size_t chunks =
      std::clamp<std::size_t>(count / std::max<std::size_t>(min_chunk, 1), 1, parallel_cores());
  const std::size_t size = count / chunks;
  std::vector<std::thread> helpers;
  std::size_t begin = 0;
  try {
    helpers.reserve(chunks - 1);
    for (; helpers.size() + 1 < chunks; begin += size)
      helpers.emplace_back([&work, begin, size] { work(begin, begin + size); });
  } catch (...) {
    // No memory or no thread: the chunks not handed out are done here.
  }
  work(begin, count);
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace zol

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
#include <exception>
#include <optional>
#include <thread>
#include <vector>

#include "base/log.h"

namespace zol {

// The cores work is split over: std::thread::hardware_concurrency(), at
// least 1, read once.
std::size_t parallel_cores() noexcept;

// for_each_chunk calls `work(begin, end)` on consecutive chunks that cover
// [0, count), at most one per core and none smaller than `min_chunk`, the
// last one on the calling thread, and returns when every chunk is done.
// `work` must be safe to run on several threads at once on disjoint chunks,
// must not throw, and must raise no log event (events belong to the calling
// thread's call; a helper thread wants none, see log::QuietThread). A thread
// that cannot be started leaves its chunk to the calling thread.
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
      helpers.emplace_back([&work, begin, size] {
        log::QuietThread quiet;
        work(begin, begin + size);
      });
  } catch (...) {
    // No memory or no thread: the chunks not handed out are done here.
  }
  work(begin, count);
  for (std::thread& helper : helpers) helper.join();
}

// run_beside calls `beside` on a new thread while the calling thread runs
// `main`, and returns when both are done; on one core, or when no thread can
// be started, it calls them in turn. An exception from either is rethrown
// here once both are done (`main`'s first). `beside` must raise no log event
// (its thread wants none, see log::QuietThread); `main` may, as any code on
// the calling thread.
template <class Beside, class Main>
void run_beside(const Beside& beside, const Main& main) {
  std::exception_ptr beside_failure;
  const auto guarded = [&] {
    try {
      beside();
    } catch (...) {
      beside_failure = std::current_exception();
    }
  };
  std::optional<std::thread> helper;
  if (parallel_cores() > 1) {
    try {
      helper.emplace([&guarded] {
        log::QuietThread quiet;
        guarded();
      });
    } catch (...) {
      // No memory or no thread: `beside` runs here.
    }
  }
  if (!helper) guarded();
  std::exception_ptr main_failure;
  try {
    main();
  } catch (...) {
    main_failure = std::current_exception();
  }
  if (helper) helper->join();
  if (main_failure) std::rethrow_exception(main_failure);
  if (beside_failure) std::rethrow_exception(beside_failure);
}

}  // namespace zol

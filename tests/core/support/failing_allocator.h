// Allocation failures on demand, for tests of what a failed allocation
// leaves behind.
//
// The core test binary replaces the global operator new and delete
// (failing_allocator.cpp). While an AllocationLimit is alive, allocations
// succeed until the limit is used up; from then on every allocation throws
// std::bad_alloc, as when memory stays exhausted. The limit holds for every
// thread, so that work the code hands to threads of its own counts too (which
// allocation fails first is then up to the threads' timing).
// Large store blocks (2 MiB and more, see smt/detail/huge_page_allocator.h)
// bypass operator new and are not counted.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>

namespace zol::testing {

class AllocationLimit {
 public:
  // Allows `allowed` more allocations, then fails them all.
  explicit AllocationLimit(std::size_t allowed);
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;
  ~AllocationLimit();

  // tripped tells whether an allocation failed under this limit.
  bool tripped() const;
};

// live_allocations counts the blocks from operator new not yet deleted.
std::size_t live_allocations();

// for_each_allocation_failure runs `attempt` under an AllocationLimit of
// 0, 1, 2, ... allocations until one attempt completes without a failed
// allocation, and returns the number of attempts that failed. An attempt
// whose allocation failed must end in std::bad_alloc (anything else fails
// the test); `after_failure` then checks what the failure left behind.
template <class Attempt, class Check>
std::size_t for_each_allocation_failure(Attempt&& attempt, Check&& after_failure) {
  constexpr std::size_t kMaxAttempts = 100000;
  for (std::size_t allowed = 0; allowed < kMaxAttempts; ++allowed) {
    SCOPED_TRACE("allocations allowed: " + std::to_string(allowed));
    bool threw = false, tripped = false;
    {
      AllocationLimit limit(allowed);
      try {
        attempt();
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      tripped = limit.tripped();
    }
    if (!tripped) {
      EXPECT_FALSE(threw) << "std::bad_alloc without a failed allocation";
      return allowed;
    }
    if (!threw) {
      ADD_FAILURE() << "an allocation failed and the attempt did not end in std::bad_alloc";
      return allowed;
    }
    after_failure();
    if (::testing::Test::HasFatalFailure()) return allowed;
  }
  ADD_FAILURE() << "the attempt never completed";
  return kMaxAttempts;
}

// blocks_left_by_failure runs `attempt`; when it throws, `leaked` becomes the
// number of operator-new blocks it left allocated, and the exception goes on.
template <class Attempt>
void blocks_left_by_failure(std::size_t& leaked, Attempt&& attempt) {
  const std::size_t blocks = live_allocations();
  try {
    attempt();
  } catch (...) {
    leaked = live_allocations() - blocks;
    throw;
  }
}

}  // namespace zol::testing

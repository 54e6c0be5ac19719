#include "smt/detail/chunked_arena.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "support/failing_allocator.h"

namespace zol::smt::detail {
namespace {

using zol::testing::for_each_allocation_failure;
using zol::testing::live_allocations;

// Tracked: an element that counts its live instances and whose copies start
// to throw once a budget runs out.
struct Tracked {
  static inline int live = 0;
  static inline int copies_left = -1;  // negative: unlimited
  int n = 0;
  explicit Tracked(int v) : n(v) { ++live; }
  Tracked(const Tracked& other) : n(other.n) {
    if (copies_left == 0) throw std::runtime_error("copy failed");
    if (copies_left > 0) --copies_left;
    ++live;
  }
  Tracked& operator=(const Tracked&) = delete;
  ~Tracked() { --live; }
};

// Four chunks of 256 elements, the last one partly used.
constexpr int kElements = 1000;
using SmallChunks = ChunkedArena<Tracked, 8>;

void fill(SmallChunks& arena) {
  arena.reserve(kElements);
  for (int i = 0; i < kElements; ++i) arena.emplace_back(i);
}

void expect_intact(const SmallChunks& arena) {
  ASSERT_EQ(arena.size(), std::size_t(kElements));
  for (int i = 0; i < kElements; ++i) ASSERT_EQ(arena[std::uint32_t(i)].n, i);
}

// A copy that fails part-way destroys the elements it copied and frees its
// chunks: only the original's elements stay alive.
TEST(ChunkedArena, CopyThatThrowsLeavesNothingBehind) {
  const int before = Tracked::live;
  SmallChunks arena;
  fill(arena);
  for (const int copies : {0, 1, 255, 256, 700, kElements - 1}) {
    SCOPED_TRACE(copies);
    const std::size_t blocks = live_allocations();
    Tracked::copies_left = copies;
    EXPECT_THROW((void)SmallChunks(arena), std::runtime_error);
    Tracked::copies_left = -1;
    EXPECT_EQ(Tracked::live - before, kElements);
    EXPECT_EQ(live_allocations(), blocks);
  }
  expect_intact(arena);
  const SmallChunks copy(arena);
  EXPECT_EQ(Tracked::live - before, 2 * kElements);
  expect_intact(copy);
}

TEST(ChunkedArena, CopyThatRunsOutOfMemoryLeavesNothingBehind) {
  const int before = Tracked::live;
  SmallChunks arena;
  fill(arena);
  std::size_t leaked = 0;
  const std::size_t failures = for_each_allocation_failure(
      [&] {
        const std::size_t blocks = live_allocations();
        try {
          const SmallChunks copy(arena);
        } catch (...) {
          leaked = live_allocations() - blocks;
          throw;
        }
      },
      [&] {
        EXPECT_EQ(leaked, 0u);
        EXPECT_EQ(Tracked::live - before, kElements);
      });
  EXPECT_EQ(failures, 5u);  // the chunk list, then each of the four chunks
  expect_intact(arena);
  EXPECT_EQ(Tracked::live - before, kElements);
}

// Trivially copyable elements are copied a chunk at a time; a failed
// allocation frees the chunks copied before it.
TEST(ChunkedArena, CopyOfPlainElementsThatRunsOutOfMemoryFreesItsChunks) {
  ChunkedArena<std::uint64_t, 8> arena;
  arena.reserve(kElements);
  for (int i = 0; i < kElements; ++i) arena.emplace_back(std::uint64_t(i) * 3);
  std::size_t leaked = 0;
  const std::size_t failures = for_each_allocation_failure(
      [&] {
        const std::size_t blocks = live_allocations();
        try {
          const ChunkedArena<std::uint64_t, 8> copy(arena);
          for (int i = 0; i < kElements; ++i) ASSERT_EQ(copy[std::uint32_t(i)], std::uint64_t(i) * 3);
        } catch (...) {
          leaked = live_allocations() - blocks;
          throw;
        }
      },
      [&] { EXPECT_EQ(leaked, 0u); });
  EXPECT_EQ(failures, 5u);
}

// A reservation large enough to be faulted in on every core touches only
// memory that holds no element: the elements of the partly used chunk
// before it stay as they were, and the reserved room takes new ones.
TEST(ChunkedArena, LargeReservationKeepsElementsAndTakesNewOnes) {
  using Wide = std::array<std::uint64_t, 16>;
  ChunkedArena<Wide, 10> arena;
  constexpr std::size_t kBefore = 1500;  // the third chunk partly used
  const auto element = [](std::size_t i) {
    Wide w;
    w.fill(0x0101010101010101u * (i % 255 + 1));
    return w;
  };
  arena.reserve(kBefore);
  for (std::size_t i = 0; i < kBefore; ++i) arena.emplace_back(element(i));
  const std::size_t extra = kFaultInBytes / sizeof(Wide) + 1000;
  arena.reserve(extra);
  ASSERT_GE(arena.capacity(), kBefore + extra);
  for (std::size_t i = 0; i < kBefore; ++i) ASSERT_EQ(arena[std::uint32_t(i)], element(i)) << i;
  for (std::size_t i = kBefore; i < kBefore + extra; ++i) arena.emplace_back(element(i));
  for (std::size_t i = 0; i < kBefore + extra; i += 997)
    ASSERT_EQ(arena[std::uint32_t(i)], element(i)) << i;
}

// Made: an element made on either core, its live instances counted.
struct Made {
  static inline std::atomic<int> live = 0;
  std::size_t n;
  explicit Made(std::size_t v) : n(v) { ++live; }
  Made(const Made&) = delete;
  Made& operator=(const Made&) = delete;
  ~Made() { --live; }
};

// append_in_halves puts make(i) at the i-th new index, on one core or two;
// when make throws, on either core, the elements made are destroyed and
// the arena keeps what it held.
TEST(ChunkedArena, AppendInHalvesPlacesEachElementOrLeavesTheArenaAsItWas) {
  constexpr std::size_t kBefore = 3, kCount = 1000;
  for (const std::size_t shared_from : {std::size_t{1}, kCount + 1}) {
    SCOPED_TRACE(shared_from);
    ChunkedArena<Made, 8> arena;
    arena.reserve(kBefore + kCount);
    for (std::size_t i = 0; i < kBefore; ++i) arena.emplace_back(100 + i);
    for (const std::size_t fails_at : {std::size_t{0}, std::size_t{1}, kCount / 2 - 1, kCount / 2,
                                       kCount - 1}) {
      SCOPED_TRACE(fails_at);
      const auto make = [fails_at](std::size_t i) {
        if (i == fails_at) throw std::runtime_error("make failed");
        return Made(i);
      };
      EXPECT_THROW(arena.append_in_halves(kCount, shared_from, make), std::runtime_error);
      EXPECT_EQ(Made::live.load(), int(kBefore));
      ASSERT_EQ(arena.size(), kBefore);
    }
    arena.append_in_halves(kCount, shared_from, [](std::size_t i) { return Made(i); });
    ASSERT_EQ(arena.size(), kBefore + kCount);
    EXPECT_EQ(Made::live.load(), int(kBefore + kCount));
    for (std::size_t i = 0; i < kBefore; ++i) EXPECT_EQ(arena[std::uint32_t(i)].n, 100 + i);
    for (std::size_t i = 0; i < kCount; ++i) ASSERT_EQ(arena[std::uint32_t(kBefore + i)].n, i) << i;
  }
  EXPECT_EQ(Made::live.load(), 0);
}

}  // namespace
}  // namespace zol::smt::detail

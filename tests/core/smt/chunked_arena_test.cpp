#include "smt/detail/chunked_arena.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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

// A copy shares the chunks: it copies no element, and each side's changes
// stay its own, in place once it owns a chunk alone again. When both are
// gone, every element is too.
TEST(ChunkedArena, CopiesShareChunksAndKeepTheirChangesApart) {
  const int before = Tracked::live;
  const std::size_t blocks = live_allocations();
  {
    std::optional<SmallChunks> arena(std::in_place);
    fill(*arena);
    SmallChunks copy(*arena);
    EXPECT_EQ(Tracked::live - before, kElements);
    EXPECT_TRUE(copy.shares_chunks() && arena->shares_chunks());

    copy.reserve_changes(2);
    copy.mutable_at(5).n = -5;
    copy.mutable_at(700).n = -700;
    arena->reserve(1);
    arena->emplace_back(7777);  // into the tail of a shared chunk
    copy.reserve(1);
    copy.emplace_back(8888);
    EXPECT_EQ((*arena)[5].n, 5);
    EXPECT_EQ((*arena)[700].n, 700);
    EXPECT_EQ((*arena)[kElements].n, 7777);
    EXPECT_EQ(copy[5].n, -5);
    EXPECT_EQ(copy[700].n, -700);
    EXPECT_EQ(copy[kElements].n, 8888);

    // Alone again, the copy folds its versions back into its chunks.
    arena.reset();
    copy.reserve_changes(1);
    EXPECT_FALSE(copy.shares_chunks());
    EXPECT_EQ(copy.overlay_bytes(), 0u);
    copy.mutable_at(6).n = -6;
    for (int i = 0; i <= kElements; ++i) {
      const int expected = i == 5 ? -5 : i == 6 ? -6 : i == 700 ? -700 : i == kElements ? 8888 : i;
      ASSERT_EQ(copy[std::uint32_t(i)].n, expected) << i;
    }
  }
  EXPECT_EQ(Tracked::live, before);
  EXPECT_EQ(live_allocations(), blocks);
}

// unshare copies the shared chunks with the copy's changes: when an
// element's copy throws, or an allocation fails, both arenas stay as they
// were and nothing is left behind.
TEST(ChunkedArena, UnshareThatFailsLeavesBothArenasAsTheyWere) {
  const int before = Tracked::live;
  SmallChunks arena;
  fill(arena);
  const auto changed_copy = [&] {
    auto copy = std::make_unique<SmallChunks>(arena);
    copy->reserve_changes(1);
    copy->mutable_at(300).n = -300;
    return copy;
  };
  const auto expect_changed = [](const SmallChunks& copy) {
    for (int i = 0; i < kElements; ++i) ASSERT_EQ(copy[std::uint32_t(i)].n, i == 300 ? -300 : i) << i;
  };
  for (const int copies : {0, 1, 255, 256, 700, kElements - 1}) {
    SCOPED_TRACE(copies);
    const std::unique_ptr<SmallChunks> copy = changed_copy();
    const std::size_t blocks = live_allocations();
    Tracked::copies_left = copies;
    EXPECT_THROW(copy->unshare(), std::runtime_error);
    Tracked::copies_left = -1;
    EXPECT_EQ(live_allocations(), blocks);
    EXPECT_TRUE(copy->shares_chunks());
    expect_changed(*copy);
    expect_intact(arena);
  }
  const std::unique_ptr<SmallChunks> copy = changed_copy();
  std::size_t leaked = 0;
  const std::size_t failures = for_each_allocation_failure(
      [&] {
        const std::size_t blocks = live_allocations();
        try {
          copy->unshare();
        } catch (...) {
          leaked = live_allocations() - blocks;
          throw;
        }
      },
      [&] {
        EXPECT_EQ(leaked, 0u);
        expect_changed(*copy);
        expect_intact(arena);
      });
  EXPECT_GT(failures, 4u);  // the lists, then each chunk copied
  EXPECT_FALSE(copy->shares_chunks());
  expect_changed(*copy);
  expect_intact(arena);
  EXPECT_EQ(Tracked::live - before, 2 * kElements);
}

// A copy that keeps changing elements copies the shared chunks once its
// versions reach an eighth of its elements (when next its overlay grows), and from then on changes them
// in place; a version handed out stays valid while later ones are made.
TEST(ChunkedArena, CopyTakesItsOwnChunksOnceItHasChangedAnEighth) {
  constexpr std::uint32_t kCount = 100'000;
  ChunkedArena<std::uint64_t, 10> arena;
  arena.reserve(kCount);
  for (std::uint32_t i = 0; i < kCount; ++i) arena.emplace_back(std::uint64_t(i));
  ChunkedArena<std::uint64_t, 10> copy(arena);
  copy.reserve_changes(1);
  std::uint64_t& first = copy.mutable_at(0);
  first = ~std::uint64_t{0};
  std::uint32_t changed = 1;
  for (std::uint32_t i = 7; copy.shares_chunks(); i += 7) {
    ASSERT_LT(i, kCount);
    copy.reserve_changes(1);
    if (!copy.shares_chunks()) break;
    copy.mutable_at(i) = std::uint64_t(i) * 3;
    ++changed;
    if (changed % 1000 == 0) ASSERT_EQ(first, ~std::uint64_t{0});
  }
  EXPECT_GE(changed, kCount / 8 - 1);
  EXPECT_LE(changed, kCount / 4);  // checked when the overlay must grow
  EXPECT_EQ(copy.overlay_bytes(), 0u);
  for (std::uint32_t i = 0; i < kCount; ++i) {
    const bool was_changed = i % 7 == 0 && i / 7 < changed;
    ASSERT_EQ(copy[i], i == 0 ? ~std::uint64_t{0} : was_changed ? std::uint64_t(i) * 3 : i) << i;
    ASSERT_EQ(arena[i], i) << i;
  }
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

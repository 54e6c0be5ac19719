#include "smt/detail/huge_page_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace zol::smt::detail {
namespace {

// Releasing a vector's unused pages keeps every element, also those on the
// page where the elements end, and the vector grows back into them.
TEST(ReleaseUnusedPages, KeepsTheElementsAndTheRoomToGrow) {
  constexpr std::size_t kCapacity = std::size_t{1} << 20;  // 8 MiB of words
  constexpr std::size_t kKept = 1001;                      // ends mid-page
  const auto value = [](std::size_t i) { return std::uint64_t(i) * 0x9e3779b97f4a7c15u + 1; };
  std::vector<std::uint64_t> words;
  words.reserve(kCapacity);
  for (std::size_t i = 0; i < kCapacity; ++i) words.push_back(value(i));
  words.resize(kKept);
  release_unused_pages(words);
  ASSERT_EQ(words.capacity(), kCapacity);
  for (std::size_t i = 0; i < kKept; ++i) ASSERT_EQ(words[i], value(i)) << i;
  for (std::size_t i = kKept; i < kCapacity; ++i) words.push_back(value(i));
  for (std::size_t i = 0; i < kCapacity; ++i) ASSERT_EQ(words[i], value(i)) << i;
}

}  // namespace
}  // namespace zol::smt::detail

#include "smt/detail/node_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "smt/smt_test_support.h"

namespace zol::smt::detail {
namespace {

// Many leaf words added and removed in random order, half of them words
// that differ only in two bytes, exercise the index's growth, its
// wrap-around probing and the backward shift on deletion.
TEST(NodeTable, IndexFindsExactlyTheLeafWordsPresent) {
  std::mt19937_64 rng(21);
  NodeTable table;
  std::vector<H256> live, gone;
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < 700; ++i) {
      H256 w = testing::random_word(rng);
      if (i % 2 == 0) {  // distinct: (round, i) is unique
        w = H256{};
        w.bytes[0] = std::uint8_t(round);
        w.bytes[1] = std::uint8_t(i);
        w.bytes[2] = std::uint8_t(i >> 8);
      }
      table.reserve(1);
      table.add_leaf_flags(table.new_slot(w), kSingleEntry);
      live.push_back(w);
    }
    std::shuffle(live.begin(), live.end(), rng);
    for (std::size_t i = 0; i < live.size() / 2; ++i) {
      const std::uint32_t s = table.find_leaf_word(live.back());
      ASSERT_NE(s, kNoSlot);
      table.remove_leaf_flags(s, kSingleEntry);
      table.release(s);
      gone.push_back(live.back());
      live.pop_back();
    }
  }
  for (const H256& w : live) {
    const std::uint32_t s = table.find_leaf_word(w);
    ASSERT_NE(s, kNoSlot);
    EXPECT_EQ(table[s].word, w);
  }
  for (const H256& w : gone)
    if (std::find(live.begin(), live.end(), w) == live.end()) {
      EXPECT_EQ(table.find(w), kNoSlot);
    }
  const NodeTable copy(table);
  for (const H256& w : live) EXPECT_EQ(copy[copy.find_leaf_word(w)].word, w);
}

// Leaves entered at once, into an index already holding words (so that
// probes meet taken entries, and some run into the middle or the end), are
// found like leaves entered one by one, on two cores and on one, and the
// index then takes deletions as before.
TEST(NodeTable, LeavesEnteredAtOnceAreFoundLikeSingleOnes) {
  for (const std::size_t count : {std::size_t{100}, std::size_t{9000}}) {
    SCOPED_TRACE(count);
    std::mt19937_64 rng(count);
    NodeTable table;
    std::vector<H256> words;
    for (std::size_t i = 0; i < count / 3; ++i) {
      table.reserve(1);
      words.push_back(testing::random_word(rng));
      table.add_leaf_flags(table.new_slot(words.back()), kSingleEntry | kLeafEntry);
    }
    const std::size_t earlier = words.size();
    const std::size_t added = count - earlier;
    table.reserve(added);
    std::vector<std::uint32_t> slots;
    for (std::size_t i = 0; i < added; ++i) {
      words.push_back(testing::random_word(rng));
      slots.push_back(table.new_slot(words.back()));
    }
    std::vector<std::uint32_t> lower, upper;
    for (std::size_t i = 0; i < slots.size(); ++i)
      (table.index_half(table[slots[i]].word) == 0 ? lower : upper).push_back(slots[i]);
    table.add_new_leaves(lower, upper);
    EXPECT_EQ(table.leaf_count(), count);
    EXPECT_EQ(table.single_count(), count);
    for (const H256& w : words) {
      const std::uint32_t s = table.find_leaf_word(w);
      ASSERT_NE(s, kNoSlot);
      EXPECT_EQ(table[s].word, w);
      EXPECT_EQ(table[s].flags, kSingleEntry | kLeafEntry);
    }
    for (std::size_t i = 0; i < count; i += 2) {
      const std::uint32_t s = table.find_leaf_word(words[i]);
      table.remove_leaf_flags(s, kSingleEntry | kLeafEntry);
      table.release(s);
    }
    for (std::size_t i = 0; i < count; ++i)
      EXPECT_EQ(table.find_leaf_word(words[i]) == kNoSlot, i % 2 == 0) << i;
  }
}

}  // namespace
}  // namespace zol::smt::detail

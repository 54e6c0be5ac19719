#include "smt/detail/place_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <utility>

#include "smt/smt_test_support.h"

namespace zol::smt::detail {
namespace {

// The queue must take values out exactly as a std::map from place to value
// would through begin(), erase(begin()) and insert_or_assign: least place
// first, a value filed again under a place replacing the one there, and a
// place filed below the heights already taken out coming next. Positions
// are drawn from a few words so that places repeat.
TEST(PlaceQueue, TakesValuesOutAsAnOrderedMapWould) {
  std::mt19937_64 rng(41);
  std::vector<H256> words;
  for (int i = 0; i < 6; ++i) words.push_back(testing::random_word(rng));
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    PlaceQueue<int> queue;
    std::map<std::pair<std::uint8_t, H256>, int> model;
    unsigned height = 0;
    for (int step = 0; step < 200; ++step) {
      if (rng() % 3 != 0 || model.empty()) {
        // Mostly above the last height taken out, sometimes below it.
        const std::uint64_t climb = std::min<std::uint64_t>(255, height + rng() % 4);
        const auto h = std::uint8_t(rng() % 8 == 0 ? rng() % 256 : climb);
        const H256& position = words[rng() % words.size()];
        queue.file(h, position, step);
        model.insert_or_assign({h, position}, step);
        continue;
      }
      ASSERT_FALSE(queue.empty());
      const auto& [place, value] = *model.begin();
      ASSERT_EQ(queue.front_height(), place.first);
      ASSERT_EQ(queue.front_position(), place.second);
      ASSERT_EQ(queue.front_value(), value);
      height = place.first;
      queue.pop();
      model.erase(model.begin());
    }
    for (; !model.empty(); model.erase(model.begin())) {
      ASSERT_FALSE(queue.empty());
      ASSERT_EQ(queue.front_height(), model.begin()->first.first);
      ASSERT_EQ(queue.front_position(), model.begin()->first.second);
      ASSERT_EQ(queue.front_value(), model.begin()->second);
      queue.pop();
    }
    EXPECT_TRUE(queue.empty());
  }
}

}  // namespace
}  // namespace zol::smt::detail

/*
 * Checks siphash13 against fixed expected values. Also checks that SipHasher13 gives the same
 * digest whether the bytes come in one write, two split writes, or one 64-bit integer.
 */
#include "base/siphash.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace zol {
namespace {

// Expected values are CPython's own hash of the same bytes with
// PYTHONHASHSEED=0, which is SipHash-1-3 under the all-zero key.
TEST(SipHash13, MatchesInterpreterUnderZeroKey) {
  // Bytes 0 to 63: eight full 8-byte blocks with no tail.
  std::vector<std::uint8_t> range64(64);
  std::iota(range64.begin(), range64.end(), 0);
  struct Case {
    std::vector<std::uint8_t> input;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {{'a', 'b', 'c'}, 0xc03bc3a0042630f2ULL},
      {{'1', '2', '3', '4', '5', '6', '7', '8'}, 0x3489982430560a87ULL},
      {range64, 0x75e05fd5bbc870c6ULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.size());
    EXPECT_EQ(siphash13(c.input), c.expected);
  }
}

TEST(SipHash13, IncrementalWritesEqualOneShot) {
  std::vector<std::uint8_t> data(37);
  std::iota(data.begin(), data.end(), 3);
  // Every split from 0 to 37 is tried, covering empty writes and splits inside an 8-byte block.
  for (std::size_t split = 0; split <= data.size(); ++split) {
    SipHasher13 hasher;
    hasher.write(std::span(data).first(split));
    hasher.write(std::span(data).subspan(split));
    EXPECT_EQ(hasher.finish(), siphash13(data)) << "split at " << split;
  }
}

TEST(SipHash13, WriteU64IsLittleEndian) {
  SipHasher13 a;
  // This value must reach the hasher as bytes 01 through 08, lowest byte first.
  a.write_u64(0x0807060504030201ULL);
  const std::uint8_t le[] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(a.finish(), siphash13(le));
}

}  // namespace
}  // namespace zol

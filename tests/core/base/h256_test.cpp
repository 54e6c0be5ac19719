/*
 * Checks the 256-bit word's bit numbering, ordering and debug form, plus the path helpers
 * fork_height, copy_bits and parent_path. The path helpers are also compared with bit-by-bit
 * definitions over random words.
 */
#include "base/h256.h"

#include <gtest/gtest.h>

#include <random>

namespace zol {
namespace {

// Sets each listed bit index (0 to 255) in a word that starts at zero.
H256 word_with_bits(std::initializer_list<int> bits) {
  H256 w;
  for (int b : bits) w.set_bit(std::uint8_t(b));
  return w;
}

H256 random_word(std::mt19937_64& rng) {
  H256 w;
  for (auto& b : w.bytes) b = std::uint8_t(rng());
  return w;
}

TEST(H256, BitNumberingIsLittleEndianWithinAndAcrossBytes) {
  H256 w = H256::zero();
  EXPECT_TRUE(w.is_zero());
  w.set_bit(0);
  EXPECT_EQ(w.bytes[0], 0x01);
  // Bit n lives in byte n / 8 at position n % 8. So bit 255 is the top bit of byte 31, and bit 9
  // is 0x02 in byte 1.
  w.set_bit(255);
  EXPECT_EQ(w.bytes[31], 0x80);
  w.set_bit(9);
  EXPECT_EQ(w.bytes[1], 0x02);
  EXPECT_TRUE(w.get_bit(9));
  w.clear_bit(9);
  EXPECT_FALSE(w.get_bit(9));
  EXPECT_EQ(to_hex(word_with_bits({0})),
            "0x01" + std::string(62, '0'));
}

TEST(H256, ForkHeight) {
  const H256 a = word_with_bits({3, 200, 17});
  EXPECT_EQ(a.fork_height(a), 0);
  // fork_height gives the highest bit index where the two words differ: here bit 200 outranks bit
  // 3.
  EXPECT_EQ(word_with_bits({3, 200}).fork_height(H256::zero()), 200);
  // It also gives 0 for equal words, so a result of 0 alone does not tell equal words from words
  // differing only at bit 0.
  EXPECT_EQ(word_with_bits({0}).fork_height(H256::zero()), 0);
  EXPECT_EQ(word_with_bits({255}).fork_height(word_with_bits({254})), 255);
}

// Each bit operation checked against its definition bit by bit.
TEST(H256, CopyBitsAndParentPathMatchBitwiseDefinition) {
  // A fixed seed keeps all 50 rounds repeatable.
  std::mt19937_64 rng(7);
  for (int round = 0; round < 50; ++round) {
    const H256 w = random_word(rng);
    for (int start = 0; start < 256; ++start) {
      const H256 copied = w.copy_bits(std::uint8_t(start));
      for (int i = 0; i < 256; ++i)
        ASSERT_EQ(copied.get_bit(std::uint8_t(i)), i >= start && w.get_bit(std::uint8_t(i)))
            << "start " << start << " bit " << i;
      const H256 parent = w.parent_path(std::uint8_t(start));
      // parent_path(start) keeps only the bits above start. At 255 no bits remain, so the result
      // is zero.
      EXPECT_EQ(parent, start == 255 ? H256::zero() : w.copy_bits(std::uint8_t(start + 1)));
    }
    const H256 other = random_word(rng);
    int expected = 0;
    for (int h = 255; h >= 0; --h)
      if (w.get_bit(std::uint8_t(h)) != other.get_bit(std::uint8_t(h))) { expected = h; break; }
    EXPECT_EQ(w.fork_height(other), expected);
  }
}

TEST(H256, OrderIsLittleEndianInteger) {
  H256 high, low;
  // Byte 31 is most significant, so 1 in it outranks 255 in byte 0.
  high.bytes[31] = 1;
  low.bytes[0] = 255;
  EXPECT_GT(high, low);
  EXPECT_LT(H256::zero(), low);
  EXPECT_EQ(high <=> high, std::strong_ordering::equal);
}

TEST(H256, DebugFormListsBytesInDecimal) {
  H256 w;
  w.bytes[1] = 17;
  const std::string form = debug_form(w);
  // All 32 bytes print in decimal, so byte 1 set to 17 appears as the second element.
  EXPECT_EQ(form.substr(0, 16), "H256([0, 17, 0, ");
  EXPECT_EQ(form.substr(form.size() - 5), ", 0])");
}

}  // namespace
}  // namespace zol

/*
 * Checks how a Decimal converts to and from its 16-byte DecimalState, and how hash_value treats
 * numerically equal values. The helper state_of builds expected states from four 32-bit words:
 * flags, lo, mid and hi. Tests round-trip values through to_state and from_state and compare the
 * representation. Others feed hand-built states to the reader and check the text it produces, and
 * check read_state's length rule.
 */
#include "decimal/state.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/internal_error.h"
#include "decimal_test_util.h"

namespace zol::decimal {
namespace {

using testing::dec;

// Each word goes into four bytes, least significant byte first. For example, flags 0x80020000
// becomes bytes 00 00 02 80 at offsets 0..3, and lo fills offsets 4..7.
DecimalState state_of(std::uint32_t flags, std::uint32_t lo, std::uint32_t mid, std::uint32_t hi) {
  DecimalState s{};
  const std::uint32_t words[] = {flags, lo, mid, hi};
  for (int w = 0; w < 4; ++w)
    for (int b = 0; b < 4; ++b) s[std::size_t(4 * w + b)] = std::uint8_t(words[w] >> (8 * b));
  return s;
}

TEST(State, LayoutIsFlagsThenMantissaWordsLittleEndian) {
  // For -1.50 the sign is bit 31 of flags, the scale 2 sits at bit 16 (0x00020000), and the
  // mantissa 150 is held in lo.
  EXPECT_EQ(to_state(dec("-1.50")), state_of(0x80020000u, 150, 0, 0));
  EXPECT_EQ(to_state(dec(testing::kMaxText)),
            state_of(0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu));
  // Negative zero keeps its sign bit through to_state.
  EXPECT_EQ(to_state(dec("-0")), state_of(0x80000000u, 0, 0, 0));
}

TEST(State, RoundTripKeepsTheRepresentation) {
  for (std::string_view text : {"-1.50", "0.00", "-0", "79228162514264337593543950335",
                                "-0.0000000000000000000000000001", "18446744073709551616.5"}) {
    SCOPED_TRACE(text);
    const Decimal d = dec(text);
    // same_representation is stricter than numeric equality, so "0.00" must come back with scale 2
    // and "-0" with its sign.
    EXPECT_TRUE(same_representation(from_state(to_state(d)), d));
  }
}

TEST(State, ReaderMasksFlagsAndRoundsScalesAboveTwentyEightHalfUp) {
  struct Case {
    DecimalState state;
    std::string_view text;
  };
  // With scale 29 and mantissa 15 the value is 1.5e-28, which rounds half up to 2e-28, while 14
  // gives 1. Scale 31 with mantissa 1499 gives 1.499e-28, which rounds to 1. Flags 0x801F0000 mean
  // sign plus scale 31, so the all-ones mantissa becomes 0.0079228162514264337593543950335, cut to
  // 28 places.
  const Case cases[] = {
      // Bits outside 0x801F0000 are ignored, including bits 21..23.
      {state_of(0x7FE0FFFFu | 0x00010000u, 15, 0, 0), "1.5"},
      {state_of(0x80E00000u, 7, 0, 0), "-7"},
      {state_of(29u << 16, 15, 0, 0), "0.0000000000000000000000000002"},
      {state_of(29u << 16, 14, 0, 0), "0.0000000000000000000000000001"},
      {state_of(30u << 16, 150, 0, 0), "0.0000000000000000000000000002"},
      {state_of(31u << 16, 1499, 0, 0), "0.0000000000000000000000000001"},
      {state_of(0x801F0000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu),
       "-0.0079228162514264337593543950"},
      {state_of(0x80000000u, 0, 0, 0), "-0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(to_string(from_state(c.state)), c.text);
  }
}

TEST(State, ReadStateChecksTheLength) {
  const std::vector<std::uint8_t> short_state(15, 0);
  // read_state takes a byte sequence of any length and throws InternalError unless it holds
  // exactly 16 bytes.
  EXPECT_THROW((void)read_state(short_state), InternalError);
  const DecimalState s = to_state(dec("2.5"));
  EXPECT_EQ(to_string(read_state(s)), "2.5");
}

TEST(Hash, NumericAndScaleFree) {
  // Equal numbers hash alike whatever their scale or sign of zero, so 1.50 and 1.5 match, and -0
  // and 0.000 both hash to 0.
  EXPECT_EQ(hash_value(dec("1")), 16777216);
  EXPECT_EQ(hash_value(dec("1.50")), hash_value(dec("1.5")));
  EXPECT_EQ(hash_value(dec("-0")), 0);
  EXPECT_EQ(hash_value(dec("0.000")), 0);
  EXPECT_NE(hash_value(dec("-1")), hash_value(dec("1")));
  // flags ^ mid in the first four bytes, lo ^ hi in the last four.
  const auto from_words = [](std::uint32_t flags, std::uint32_t lo, std::uint32_t mid) {
    return from_state(state_of(flags, lo, mid, 0));
  };
  // 0xFFFFFFFFFFFFFFFF (-1) and 0xFFFFFFFFFFFFFFFE (-2) both become -2.
  EXPECT_EQ(hash_value(from_words(0x80010000u, 0xFFFFFFFFu, 0x7FFEFFFFu)), -2);
  EXPECT_EQ(hash_value(from_words(0x80010000u, 0xFEFFFFFFu, 0x7FFEFFFFu)), -2);
  // This case shows that -1 is remapped to -2, while a neighbouring value such as -3 keeps its own
  // hash.
  EXPECT_EQ(hash_value(from_words(0x80010000u, 0xFDFFFFFFu, 0x7FFEFFFFu)), -3);
}

}  // namespace
}  // namespace zol::decimal

// Text output, float conversions, truncation and integer conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/internal_error.h"
#include "decimal_test_util.h"

namespace zol::decimal {
namespace {

using testing::dec;
using testing::shown;

// The text always has exactly `scale` digits after the point, padded with leading zeros when the
// mantissa is shorter (5 at scale 3 gives 0.005, and 10^20 at scale 19 gives 10 followed by
// nineteen zeros), and it keeps the sign even for zero. format_to writes the same text into a
// caller's buffer and returns its length.
TEST(Format, ShowsExactlyScaleDigitsAndTheSignBit) {
  struct Case {
    u128 mantissa;
    std::uint32_t scale;
    bool negative;
    std::string_view text;
  };
  const Case cases[] = {
      {0, 0, false, "0"},
      {0, 2, false, "0.00"},
      {0, 0, true, "-0"},
      {5, 3, false, "0.005"},
      {150, 2, false, "1.50"},
      {150, 2, true, "-1.50"},
      {1, 28, true, "-0.0000000000000000000000000001"},
      {kMaxMantissa, 0, true, "-79228162514264337593543950335"},
      {kMaxMantissa, 28, false, "7.9228162514264337593543950335"},
      {kMaxMantissa, 10, false, "7922816251426433759.3543950335"},
      {u128(10000000000000000000u) * 10, 19, false, "10.0000000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Decimal d = Decimal::from_parts(c.mantissa, c.scale, c.negative);
    EXPECT_EQ(to_string(d), c.text);
    // kMaxTextLength is the buffer size format_to is given, and every case has to fit in it.
    char buf[kMaxTextLength];
    EXPECT_EQ(std::string_view(buf, format_to(d, buf)), c.text);
  }
  EXPECT_EQ(repr_text(dec("1.50")), "Decimal { inner: 1.50 }");
}

// Doubles of magnitude below 1e-28 become zero but keep their sign, so -1e-300 gives -0. The
// powers of two 2^95 and the largest double below 2^96 convert exactly, with every digit.
TEST(FromDouble, RoundsTheExactBinaryValue) {
  struct Case {
    double input;
    std::string_view text;
  };
  const Case cases[] = {
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {2.5, "2.5"},
      {1.5, "1.5"},
      {1.15, "1.15"},
      {-123456.789, "-123456.789"},
      {0.3, "0.3"},
      {1e20, "100000000000000000000"},
      {1e-28, "0.0000000000000000000000000001"},
      {1e-30, "0"},
      {-1e-300, "-0"},
      {5e-324, "0"},
      {0.0, "0"},
      {-0.0, "-0"},
      {std::ldexp(1.0, 95), "39614081257132168796771975168"},
      {std::nextafter(std::ldexp(1.0, 96), 0.0), "79228162514264328797450928128"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shown(from_double(c.input)), c.text);
  }
  // 2^96 is 79228162514264337593543950336, one above kMaxMantissa, so it is the smallest rejected
  // value, together with larger values, infinities and NaN.
  const double rejected[] = {std::ldexp(1.0, 96), 1e300, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
  for (double x : rejected) {
    SCOPED_TRACE(x);
    EXPECT_EQ(shown(from_double(x)), "error: Invalid value for decimal");
  }
}

TEST(ToDouble, IsTheNearestFloat) {
  EXPECT_EQ(to_double(dec("0.1")), 0.1);
  EXPECT_EQ(to_double(dec("-1.50")), -1.5);
  EXPECT_EQ(to_double(dec("0.3333333333333333333333333333")), 1.0 / 3.0);
  // kMaxText is 2^96 - 1, which has no exact double and rounds to 2^96.
  EXPECT_EQ(to_double(dec(testing::kMaxText)), std::ldexp(1.0, 96));
  EXPECT_TRUE(std::signbit(to_double(dec("-0"))));
}

TEST(Quantize, TruncatesTowardZeroWithoutRaisingTheScale) {
  struct Case {
    std::string_view input;
    std::uint32_t precision;
    std::string_view text;
  };
  const Case cases[] = {
      {"1.2049", 2, "1.20"},
      {"-1.999", 0, "-1"},
      {"1.5", 6, "1.5"},
      {"1.5", 4294967295u, "1.5"},
      {"0", 6, "0"},
      {"0.000", 1, "0.0"},
      {"-0.000", 1, "-0.0"},
      {"0.001", 2, "0.00"},
      {"-0.001", 2, "0.00"},
      {"-123.456789", 3, "-123.456"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(to_string(quantize(dec(c.input), c.precision)), c.text);
  }
}

// Truncation is toward zero, so -0.5 gives 0; the i128 result holds the negated largest mantissa.
TEST(TruncateToInt, DropsTheFraction) {
  EXPECT_EQ(truncate_to_int(dec("-1.999")), -1);
  EXPECT_EQ(truncate_to_int(dec("7.9228162514264337593543950335")), 7);
  EXPECT_EQ(truncate_to_int(dec("-0.5")), 0);
  EXPECT_EQ(truncate_to_int(dec("-79228162514264337593543950335")), -static_cast<i128>(kMaxMantissa));
}

// from_int128 accepts magnitudes up to kMaxMantissa and throws just above it; from_parts throws
// for scale 29, one past the 28-digit maximum.
TEST(FromInteger, BelowTwoToThe96OnlyAtScaleZero) {
  EXPECT_EQ(to_string(from_int64(INT64_MIN)), "-9223372036854775808");
  EXPECT_EQ(to_string(from_int128(-static_cast<i128>(kMaxMantissa))),
            "-79228162514264337593543950335");
  EXPECT_THROW((void)from_int128(static_cast<i128>(kMaxMantissa) + 1), InternalError);
  EXPECT_THROW((void)Decimal::from_parts(1, 29, false), InternalError);
}

// Equality and order compare the numeric values, so 1.0 equals 1 and -0 equals 0.00;
// same_representation tells such values apart by their scale.
TEST(Compare, ByNumberIgnoringScaleAndSignOfZero) {
  EXPECT_EQ(dec("1.0"), dec("1"));
  EXPECT_EQ(dec("-0"), dec("0.00"));
  EXPECT_LT(dec("-1"), dec("-0.5"));
  EXPECT_LT(dec("0.0000000000000000000000000001"), dec("0.000000000000000000000000001"));
  EXPECT_GT(dec(testing::kMaxText), dec("7.9228162514264337593543950335"));
  EXPECT_LT(dec("-79228162514264337593543950335"), dec("-7.9228162514264337593543950335"));
  EXPECT_LT(dec("7.9228162514264337593543950335"), dec("8"));
  EXPECT_FALSE(same_representation(dec("1.0"), dec("1")));
}

}  // namespace
}  // namespace zol::decimal

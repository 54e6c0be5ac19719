/*
 * Tests the three decimal text readers: parse_plain takes digits with an optional sign, a point
 * and underscores; parse_scientific needs an exponent; parse_decimal tries plain text, then
 * scientific, and folds any failure into one generic message. Accepted cases compare to_string of
 * the result, which shows its scale, and rejected cases compare the exact message as shown()
 * renders it.
 */
#include "decimal/parse.h"

#include <gtest/gtest.h>

#include "decimal_test_util.h"

namespace zol::decimal {
namespace {

using testing::shown;

// One input and the text its parsed value must print as.
struct Accepted {
  std::string_view input;
  std::string_view text;  // to_string of the result, which shows the scale
};

// One input and its error message, without the "error: " prefix that shown() adds.
struct Rejected {
  std::string_view input;
  std::string_view message;
};

// Worked carry case: 7.92281625142643375935439503355 rounded to 28 places has mantissa
// 79228162514264337593543950336, one over the 96-bit maximum, so one more digit is dropped and the
// result rounds to 7.922816251426433759354395034. The same happens to the 29 nines, whose 28-place
// rounding would be 10^29. Underscores may follow any digit or the point; leading zeros disappear.
TEST(ParsePlain, Accepted) {
  const Accepted cases[] = {
      {"0", "0"},
      {"1.50", "1.50"},
      {"-1.50", "-1.50"},
      {"+.5", "0.5"},
      {"5.", "5"},
      {"-0", "-0"},
      {"0.00", "0.00"},
      {"007", "7"},
      {"1_000.000_1", "1000.0001"},
      {"1_", "1"},
      {"1._5", "1.5"},
      {"79228162514264337593543950335", "79228162514264337593543950335"},
      {"0.0000000000000000000000000001", "0.0000000000000000000000000001"},
      {"12345678901234567890.123456789", "12345678901234567890.123456789"},
      // Beyond 28 places: dropped, rounding half up on the first dropped digit.
      {"0.00000000000000000000000000005", "0.0000000000000000000000000001"},
      {"0.00000000000000000000000000004999", "0.0000000000000000000000000000"},
      {"1.00000000000000000000000000005", "1.0000000000000000000000000001"},
      {"1.0000000000000000000000000000_5", "1.0000000000000000000000000001"},
      {"1.2345678901234567890123456789012", "1.2345678901234567890123456789"},
      // Beyond 96 bits after the point: dropped the same way; a carry past
      // 96 bits costs one more digit.
      {"7.92281625142643375935439503355", "7.922816251426433759354395034"},
      {"79228162514264337593543950.3355", "79228162514264337593543950.34"},
      {"9.99999999999999999999999999999", "10.000000000000000000000000000"},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(shown(parse_plain(c.input)), c.text);
  }
}

// A sign may appear only once and only first. Spaces, commas and exponents are unknown characters.
// An underscore may not come first, even after a sign or directly after a point with no digit
// before it. 2^96 has too many digits, and the largest value plus .5 overflows only once it is
// rounded.
TEST(ParsePlain, Rejected) {
  const Rejected cases[] = {
      {"", "Invalid decimal: empty"},
      {"-", "Invalid decimal: no digits found"},
      {".", "Invalid decimal: no digits found"},
      {"+.", "Invalid decimal: no digits found"},
      {"1.2.3", "Invalid decimal: two decimal points"},
      {"1,5", "Invalid decimal: unknown character"},
      {" 1", "Invalid decimal: unknown character"},
      {"+-1", "Invalid decimal: unknown character"},
      {"1-", "Invalid decimal: unknown character"},
      {"1e5", "Invalid decimal: unknown character"},
      {"_1", "Invalid decimal: must start lead with a number"},
      {"-_1", "Invalid decimal: must start lead with a number"},
      {"._5", "Invalid decimal: must start lead with a number"},
      {"79228162514264337593543950336", "Invalid decimal: overflow from too many digits"},
      {"79228162514264337593543950335.5",
       "Invalid decimal: overflow from mantissa after rounding"},
      // Characters after the dropped digits are still checked.
      {"0.00000000000000000000000000001x", "Invalid decimal: unknown character"},
      {"1.00000000000000000000000000001.5", "Invalid decimal: two decimal points"},
      {"1.00000000000000000000000000001e5", "Invalid decimal: unknown character"},
  };
  for (const Rejected& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(shown(parse_plain(c.input)), "error: " + std::string(c.message));
  }
}

// The result scale is the scale of the digits minus the exponent, never below zero: 1.50e1 keeps
// scale 1 and shows 15.0, while 1.5e3 shows 1500. A negative zero loses its sign here, and 1e28
// and 1e-28 are the limits that still pass.
TEST(ParseScientific, Accepted) {
  const Accepted cases[] = {
      {"1e3", "1000"},
      {"1.5E-3", "0.0015"},
      {"1.50e1", "15.0"},
      {"1.000e2", "100.0"},
      {"1.5e3", "1500"},
      {"-2.5e+2", "-250"},
      {"1_0e1", "100"},
      {"0e5", "0"},
      {"-0e5", "0"},
      {"1e-28", "0.0000000000000000000000000001"},
      {"1e28", "10000000000000000000000000000"},
      {"7.9228162514264337593543950335e28", "79228162514264337593543950335"},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(shown(parse_scientific(c.input)), c.text);
  }
}

// The exponent is required and must be a whole number that fits 32 bits, so 2^32 = 4294967296 is
// rejected as invalid. In-range exponents can still push the value out: 0.1e-28 would need scale
// 29, and 8e28 exceeds the largest value.
TEST(ParseScientific, Rejected) {
  const Rejected cases[] = {
      {"15", "Invalid decimal: invalid exponent"},
      {"e5", "Invalid decimal: empty"},
      {"1e", "Invalid decimal: invalid exponent"},
      {"1e-", "Invalid decimal: invalid exponent"},
      {"1e1.5", "Invalid decimal: invalid exponent"},
      {"1e5e5", "Invalid decimal: invalid exponent"},
      {"1e-+5", "Invalid decimal: invalid exponent"},
      {"1e 5", "Invalid decimal: invalid exponent"},
      {"1e4294967296", "Invalid decimal: invalid exponent"},
      {"1e-29", "Invalid decimal: exponent out of range"},
      {"0.1e-28", "Invalid decimal: exponent out of range"},
      {"1e29", "Invalid decimal: exponent out of range"},
      {"8e28", "Invalid decimal: exponent out of range"},
      {"1,5e3", "Invalid decimal: unknown character"},
  };
  for (const Rejected& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(shown(parse_scientific(c.input)), "error: " + std::string(c.message));
  }
}

// Any failure from either reader, even an out-of-range exponent, becomes the single invalid-value
// message.
TEST(ParseDecimal, TriesPlainThenScientificAndFoldsErrors) {
  EXPECT_EQ(shown(parse_decimal("1.50")), "1.50");
  EXPECT_EQ(shown(parse_decimal("1e3")), "1000");
  for (std::string_view bad : {"1,5", "", "abc", "1e", "1e29", "--1"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(shown(parse_decimal(bad)), "error: Invalid value for decimal");
  }
}

}  // namespace
}  // namespace zol::decimal

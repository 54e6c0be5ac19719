/*
 * Table test of power(x, y) on decimals, compared through shown() so that any overflow appears as
 * the kMath text.
 */
#include "decimal/power.h"

#include <gtest/gtest.h>

#include "decimal_test_util.h"

namespace zol::decimal {
namespace {

using testing::dec;
using testing::kMath;
using testing::shown;

TEST(Power, Table) {
  struct Case {
    std::string_view x, y, expected;
  };
  // Negative exponents give reciprocals rounded to 28 places, 0^0 is 1 and 0^-1 is 0. A 0.5
  // exponent takes a square root and keeps the sign (-4 gives -2). Worked number: (1 +
  // 10^-28)^4294967295 gives 1 + 4294967295 * 10^-28, while the exponent 2^32 overflows even for
  // base 2. Small results such as 0.5^200 underflow to 0 rather than failing.
  const Case cases[] = {
      {"2", "10", "1024"},
      {"1.10", "2", "1.21"},
      {"1.5", "3", "3.375"},
      {"-2", "3", "-8"},
      {"2", "-2", "0.25"},
      {"3", "-1", "0.3333333333333333333333333333"},
      {"10", "-28", "0.0000000000000000000000000001"},
      {"0", "0", "1"},
      {"0", "-1", "0"},
      {"0.00", "3", "0"},
      {"1.0", "5", "1"},
      {"5.50", "1.0", "5.50"},
      {"2.0", "2.0", "4"},
      {"0.5", "200", "0"},
      {"1.0000000000000000000000000001", "4294967295", "1.0000000000000000004294967295"},
      {"4", "0.5", "2"},
      {"-4", "0.5", "-2"},
      {"2", "4294967296", kMath},
      {"2", "-4294967296", kMath},
      {"2", "100", kMath},
      {"10", "-29", kMath},
      {"1.1", "4294967295", kMath},
      {"1000000000000000", "2.5", kMath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.x) + " ** " + std::string(c.y));
    EXPECT_EQ(shown(power(dec(c.x), dec(c.y))), c.expected);
  }
}

}  // namespace
}  // namespace zol::decimal

/*
 * Tests the checked arithmetic functions: on success they give the ordinary result, with the scale
 * that arithmetic yields, and on overflow or a zero divisor they throw InternalError whose what()
 * is exactly the message of that operation.
 */
#include "decimal/checked.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/internal_error.h"
#include "decimal_test_util.h"

namespace zol::decimal {
namespace {

using testing::dec;
using testing::kMaxText;

TEST(Checked, ResultsAreThoseOfTheArithmetic) {
  EXPECT_EQ(to_string(checked_add(dec("1.50"), dec("2"))), "3.50");
  EXPECT_EQ(to_string(checked_sub(dec("1"), dec("2.000"))), "-1.000");
  EXPECT_EQ(to_string(checked_mul(dec("1.5"), dec("0.002"))), "0.0030");
  // Division keeps 28 fractional digits.
  EXPECT_EQ(to_string(checked_div(dec("1"), dec("3"))), "0.3333333333333333333333333333");
}

TEST(Checked, FailuresThrowTheirOwnText) {
  const Decimal max = dec(kMaxText);
  struct Case {
    std::function<Decimal()> call;
    const char* message;
  };
  // The divisor "-0.00" counts as zero, whatever its sign or scale.
  const Case cases[] = {
      {[&] { return checked_add(max, dec("1")); }, "Addition overflowed"},
      {[&] { return checked_sub(negate(max), dec("1")); }, "Subtraction overflowed"},
      {[&] { return checked_mul(max, dec("1.1")); }, "Multiplication overflowed"},
      {[&] { return checked_div(dec("1"), dec("-0.00")); }, "Division by zero"},
      {[&] { return checked_div(max, dec("0.1")); }, "Division overflowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // ADD_FAILURE records a non-throwing call without leaving the loop, so every case is still
    // checked.
    try {
      (void)c.call();
      ADD_FAILURE() << "no throw";
    } catch (const InternalError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace zol::decimal

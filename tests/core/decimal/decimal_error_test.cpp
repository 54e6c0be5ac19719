/*
 * Checks that DecimalError::message() returns the fixed text for each of the fifteen kinds listed.
 */
#include "decimal/decimal_error.h"

#include <gtest/gtest.h>

namespace zol::decimal {
namespace {

// The messages reach Python verbatim; the table must stay in enum order.
TEST(DecimalError, EveryKindHasItsText) {
  using K = DecimalErrorKind;
  struct Case {
    K kind;
    std::string_view message;
  };
  // kInvalidValue and kUnsupportedType differ only in the case of their first letter, so the
  // comparison must be exact.
  const Case cases[] = {
      {K::kInvalidValue, "Invalid value for decimal"},
      {K::kUnsupportedType, "invalid value for decimal"},
      {K::kMath, "Check math operation error"},
      {K::kCastInt, "Couldn't cast to int"},
      {K::kCastFloat, "Couldn't cast to float"},
      {K::kCastU128, "Couldn't cast to u128 because overflow"},
      {K::kEmpty, "Invalid decimal: empty"},
      {K::kNoDigits, "Invalid decimal: no digits found"},
      {K::kTwoPoints, "Invalid decimal: two decimal points"},
      {K::kUnknownCharacter, "Invalid decimal: unknown character"},
      {K::kLeadingSeparator, "Invalid decimal: must start lead with a number"},
      {K::kOverflowDigits, "Invalid decimal: overflow from too many digits"},
      {K::kOverflowAfterRounding, "Invalid decimal: overflow from mantissa after rounding"},
      {K::kBadExponent, "Invalid decimal: invalid exponent"},
      {K::kExponentRange, "Invalid decimal: exponent out of range"},
  };
  // Each kind is wrapped in a DecimalError and compared with its text.
  for (const Case& c : cases) EXPECT_EQ(DecimalError{c.kind}.message(), c.message);
}

}  // namespace
}  // namespace zol::decimal

// Helpers shared by the decimal tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "decimal/decimal.h"

namespace zol::decimal::testing {

// dec reads plain text that the test knows to be valid.
inline Decimal dec(std::string_view text) {
  const DecimalResult<Decimal> r = parse_plain(text);
  EXPECT_TRUE(r.has_value()) << "bad fixture " << text;
  return r.value_or(kZero);
}

// shown renders a result as its text, or "error: <message>".
inline std::string shown(const DecimalResult<Decimal>& r) {
  return r ? to_string(*r) : "error: " + std::string(r.error().message());
}

// kMath: what shown() gives for an overflow.
inline constexpr std::string_view kMath = "error: Check math operation error";

inline constexpr std::string_view kMaxText = "79228162514264337593543950335";

}  // namespace zol::decimal::testing

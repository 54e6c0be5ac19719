#include <gtest/gtest.h>

#include "base/internal_error.h"
#include "primitives/abi_rules.h"
#include "primitives/order_side.h"
#include "primitives/stamped_time_value.h"
#include "primitives/token_symbol.h"

namespace zol::primitives {
namespace {

TEST(OrderSide, ParsesExactNames) {
  EXPECT_EQ(parse_order_side("Bid").value(), OrderSide::kBid);
  EXPECT_EQ(parse_order_side("Ask").value(), OrderSide::kAsk);
  for (const char* name : {"bid", "ASK", "", "Bid "}) {
    SCOPED_TRACE(name);
    auto r = parse_order_side(name);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(),
              std::string("Error parsing string into struct: Invalid order side: ") + name);
  }
  EXPECT_EQ(order_side_name(OrderSide::kAsk), "Ask");
}

TEST(SmallTypes, DebugForms) {
  EXPECT_EQ(debug_form(StampedTimeValue{7, -3}), "StampedTimeValue { value: 7, timestamp: -3 }");
  EXPECT_EQ(debug_form(StampedTimeValue{UINT64_MAX, INT64_MIN}),
            "StampedTimeValue { value: 18446744073709551615, timestamp: -9223372036854775808 }");
  EXPECT_EQ(token_symbol_name(TokenSymbol::kUsdc), "USDC");
  EXPECT_EQ(token_symbol_name(TokenSymbol::kZol), "ZOL");
}

std::array<std::uint8_t, 32> word_of(std::uint64_t value) {
  std::array<std::uint8_t, 32> word{};
  for (int i = 0; i < 8; ++i) word[31 - i] = std::uint8_t(value >> (8 * i));
  return word;
}

TEST(AbiRules, OrderSideFromWord) {
  EXPECT_EQ(abi::order_side_from_uint(word_of(0)).value(), OrderSide::kBid);
  EXPECT_EQ(abi::order_side_from_uint(word_of(1)).value(), OrderSide::kAsk);
  EXPECT_EQ(abi::order_side_from_uint(word_of(2)).error().message(), "Discriminant out of bounds");
  EXPECT_EQ(abi::order_side_from_uint(word_of(UINT64_MAX)).error().message(),
            "Discriminant out of bounds");
  auto too_big = word_of(0);
  too_big[23] = 1;  // 2^64
  try {
    (void)abi::order_side_from_uint(too_big);
    ADD_FAILURE() << "no throw";
  } catch (const InternalError& e) {
    EXPECT_EQ(std::string(e.what()), "Integer overflow when casting to u64");
  }
}

TEST(AbiRules, ByteValuesFromTokens) {
  const std::array<std::uint8_t, 21> raw21{0, 1, 2};
  EXPECT_EQ(abi::bytes21_from_fixed_bytes(raw21).value().bytes, raw21);
  const std::array<std::uint8_t, 32> raw32{};
  EXPECT_EQ(abi::bytes21_from_fixed_bytes(raw32).error().message(), "Expected exactly 21 bytes");
  EXPECT_EQ(abi::expected_address_error("Bool(true)").message(), "Expected `Address`, got Bool(true)");

  EXPECT_EQ(abi::product_symbol_from_word(short_text_from("ETHFH").value()).value(),
            parse_product_symbol("ETHFH").value());
  EXPECT_EQ(abi::product_symbol_from_word(short_text_from("eth").value()).error().message(),
            "Error parsing string into struct: Expected a character representing the product type");
}

}  // namespace
}  // namespace zol::primitives

/*
 * Checks how a mark price is derived from a Price's index price and its metadata, which is either
 * an EMA premium or a running average. It also covers Price's debug text, void test and equality,
 * reading the metadata from JSON, and the trading fee. Expectations are exact text, so they fix
 * rounding, truncation and scale as well as the values. Prices are built through amount, so every
 * stored value is recorded at six decimals.
 */
#include "accounting/price.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "accounting/fees.h"
#include "accounting_test_support.h"

namespace zol::accounting {
namespace {

using namespace testing;
using nlohmann::ordered_json;

// The ordinal and time value are left at 0.
Price make_price(std::string_view index, MarkPriceMetadata metadata) {
  return Price{amount(index), metadata, 0, 0};
}
MarkPriceMetadata ema(std::string_view value) { return Ema{amount(value)}; }
MarkPriceMetadata average(std::string_view accum, std::uint64_t count) {
  return Average{amount(accum), count};
}

TEST(MarkPrice, WorkedNumbers) {
  const std::string max = "79228162514264337593543.950335";
  struct Case {
    const char* label;
    Price price;
    std::string expected;
  };
  // With Ema, the premium is held within 0.5% of the index price: 100 with 1 gives 100.5, with −1
  // gives 99.5, and 0.2 is added unchanged. With a negative index, a premium of 1 moves −100 down
  // to −100.5. Near the top of the recorded range the result stays at max. With Average, the
  // result is (index + accum) / (count + 1) truncated to six decimals: (100 + 300)/4 = 100, 100/3
  // = 33.333333, and −33.333333 shows truncation toward zero. For the largest count, 2^64 / 2^64 =
  // 1, so count + 1 does not wrap.
  const Case cases[] = {
      {"no premium", make_price("100", ema("0")), "100"},
      {"premium capped", make_price("100", ema("1")), "100.5"},
      {"premium at the cap", make_price("100", ema("0.5")), "100.5"},
      {"premium inside", make_price("100", ema("0.2")), "100.2"},
      {"discount floored", make_price("100", ema("-1")), "99.5"},
      {"discount inside", make_price("100", ema("-0.2")), "99.8"},
      {"only the premium's own bound", make_price("-100", ema("1")), "-100.5"},
      {"capped to the recorded maximum", make_price(max, ema("1")), max},
      {"mean", make_price("100", average("300", 3)), "100"},
      {"no earlier prices", make_price("123.456789", average("0", 0)), "123.456789"},
      {"truncated mean", make_price("100", average("0", 2)), "33.333333"},
      {"negative truncates toward zero", make_price("-100", average("0", 2)), "-33.333333"},
      {"largest count", make_price("18446744073709551616", average("0", UINT64_MAX)), "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(text(mark_price(c.price)), c.expected);
  }
}

TEST(MarkPrice, RecordSurface) {
  // A default Price has Ema(0) metadata.
  EXPECT_EQ(debug_form(Price{}),
            "Price { index_price: UnscaledI128(0), mark_price_metadata: Ema(UnscaledI128(0)), "
            "ordinal: 0, time_value: 0 }");
  EXPECT_EQ(debug_form(Price{amount("1.5"), average("-10.25", 2), 7, 9}),
            "Price { index_price: UnscaledI128(1.5), mark_price_metadata: Average { accum: "
            "UnscaledI128(-10.25), count: 2 }, ordinal: 7, time_value: 9 }");

  // A zero index price (after recording), Ema at zero and a zero ordinal and time value make a
  // Price void. A nonzero ordinal or time value, or Average metadata even at zero, does not.
  EXPECT_TRUE(is_void(Price{}));
  EXPECT_TRUE(is_void(make_price("0.0000001", ema("0"))));
  EXPECT_FALSE(is_void(make_price("0", average("0", 0))));
  EXPECT_FALSE(is_void(Price{amount("0"), ema("0"), 1, 0}));
  EXPECT_FALSE(is_void(Price{amount("0"), ema("0"), 0, 1}));

  // Equality is by recorded value, and the two metadata variants never compare equal.
  EXPECT_EQ(make_price("1.50", ema("2")), make_price("1.5", ema("2.0")));
  EXPECT_NE(make_price("1", average("0", 0)), make_price("1", ema("0")));
}

TEST(MarkPriceMetadata, FromJson) {
  struct Case {
    const char* json;
    std::string expected;
  };
  // The Ema value may be a string, an integer or a float, and string text is truncated to six
  // decimals. count accepts the full unsigned 64-bit range.
  const Case accepted[] = {
      {R"({"t": "Ema", "c": "1.23456789"})", "Ema(UnscaledI128(1.234567))"},
      {R"({"c": -2, "t": "Ema"})", "Ema(UnscaledI128(-2))"},
      {R"({"t": "Ema", "c": 0.1})", "Ema(UnscaledI128(0.1))"},
      {R"({"t": "Ema", "c": "1e3"})", "Ema(UnscaledI128(1000))"},
      {R"({"t": "Average", "c": {"count": 18446744073709551615, "accum": "10.50"}})",
       "Average { accum: UnscaledI128(10.5), count: 18446744073709551615 }"},
  };
  for (const Case& c : accepted) {
    SCOPED_TRACE(c.json);
    const Result<MarkPriceMetadata> r = mark_price_metadata_from_json(ordered_json::parse(c.json));
    ASSERT_TRUE(r.has_value()) << r.error().message();
    EXPECT_EQ(debug_form(*r), c.expected);
  }

  // Every rejection is an Other error with exact text; count must be a non-negative integer, so
  // 1.0 and −1 both fail.
  const Case rejected[] = {
      {R"(["Ema", 1])", "invalid type: array, expected a map with keys `t` and `c`"},
      {R"({"c": 1})", "missing field `t`"},
      {R"({"t": 0, "c": 1})", "invalid type: number for `t`, expected a string"},
      {R"({"t": "ema", "c": 1})", "unknown variant `ema`, expected one of `Ema`, `Average`"},
      {R"({"t": "Ema", "c": 1, "x": 2})", "unknown field `x`, expected `t` or `c`"},
      {R"({"t": "Ema"})", "missing field `c`"},
      {R"({"t": "Ema", "c": null})", "invalid type: null for `ema`, expected a decimal"},
      {R"({"t": "Ema", "c": "1,5"})", "invalid value for `ema`: Invalid value for decimal"},
      {R"({"t": "Average", "c": "1"})", "invalid type: string for `Average`, expected a map"},
      {R"({"t": "Average", "c": {"accum": 1}})", "missing field `count`"},
      {R"({"t": "Average", "c": {"accum": 1, "count": 1, "sum": 1}})",
       "unknown field `sum`, expected one of `accum`, `count`"},
      {R"({"t": "Average", "c": {"accum": 1, "count": -1}})",
       "invalid type: number for `count`, expected an unsigned 64-bit integer"},
      {R"({"t": "Average", "c": {"accum": 1, "count": 1.0}})",
       "invalid type: number for `count`, expected an unsigned 64-bit integer"},
      {R"({"t": "Average", "c": {"accum": true, "count": 1}})",
       "invalid type: boolean for `accum`, expected a decimal"},
  };
  for (const Case& c : rejected) {
    SCOPED_TRACE(c.json);
    const Result<MarkPriceMetadata> r = mark_price_metadata_from_json(ordered_json::parse(c.json));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind(), ErrorKind::kOther);
    EXPECT_EQ(r.error().message(), c.expected);
  }
}

TEST(TradingFee, WorkedNumbers) {
  struct Case {
    TradeSide side;
    const char* amount;
    const char* price;
    const char* expected;  // exact text: the scale of the products
  };
  // The fee is amount × price × rate with no rounding, so the scales add: 1.5 × 2000 = 3000.0,
  // times 0.002 is 6.0000. The maker rate is zero but still carries the products' scale, giving
  // 0.0 and 0.000000.
  const Case cases[] = {
      {TradeSide::kTaker, "1.5", "2000", "6.0000"},
      {TradeSide::kTaker, "1", "100", "0.200"},
      {TradeSide::kTaker, "-0.25", "3.1", "-0.001550"},
      {TradeSide::kMaker, "1.5", "2000", "0.0"},
      {TradeSide::kMaker, "123456.789", "0.001", "0.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(debug_form(c.side)) + " " + c.amount + " " + c.price);
    EXPECT_EQ(text(trading_fee(c.side, dec(c.amount), dec(c.price))), c.expected);
  }
  {
    CapturedEvents captured;
    (void)trading_fee(TradeSide::kTaker, dec("1.5"), dec("2000"));
    // The trace line shows the notional, the rate and the fee with their full scales.
    EXPECT_EQ(captured.events(),
              (std::vector<std::string>{
                  "trace: Calculating Taker fee - Notional: 3000.0 * Rate: 0.002 = 6.0000"}));
  }
  // Doubling the largest integer overflows while the notional is computed, which throws
  // InternalError.
  EXPECT_EQ(internal_error_text([] {
              (void)trading_fee(TradeSide::kTaker, dec("79228162514264337593543950335"), dec("2"));
            }),
            "Multiplication overflowed");
}

}  // namespace
}  // namespace zol::accounting

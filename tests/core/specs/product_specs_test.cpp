/*
 * Converts specification text into ProductSpecs for a requested SpecsKind and checks both the
 * debug form of the result and each failure message. The tables fix the checking order: the kind
 * is judged before any text is read, then the text is parsed, evaluated, matched by name and field
 * count, and converted field by field. Separate tests cover index-fund allocations, the rebalance
 * interval's u64 range, the sorted list of underlying symbols and the funding bounds.
 */
#include "specs/product_specs.h"

#include <gtest/gtest.h>

#include "decimal/format.h"

namespace zol::specs {
namespace {

// The single-name perpetual reused below, with all five of its fields given once.
constexpr std::string_view kExample =
    "(SingleNamePerpetual :underlying \"ETH\" :tick-size 0.1 :max-order-notional 1000000 "
    ":max-taker-price-deviation 0.02 :min-order-size 0.0001)";

// Same string-folding scheme as the parse tests: debug form on success, "error: " plus the message
// on failure.
std::string converted(std::string_view text, SpecsKind kind) {
  Result<ProductSpecs> r = as_product_specs(SpecsExpr{std::string(text)}, kind);
  if (!r) return "error: " + r.error().message();
  return debug_form(*r);
}

// fields("X", "a 1") gives "(X a 1)".
std::string fields(std::string_view name, std::string_view body) {
  std::string text = "(";
  text.append(name).append(" ").append(body).append(")");
  return text;
}

TEST(ProductSpecs, TheExampleSpecification) {
  EXPECT_EQ(converted(kExample, SpecsKind::kSingleNamePerpetual),
            R"(SingleNamePerpetual(SingleNamePerpetual { underlying: "ETH", tick_size: )"
            R"(UnscaledI128(0.1), max_order_notional: UnscaledI128(1000000), )"
            R"(max_taker_price_deviation: UnscaledI128(0.02), min_order_size: UnscaledI128(0.0001) }))");
  const ProductSpecs specs =
      as_product_specs(SpecsExpr{std::string(kExample)}, SpecsKind::kSingleNamePerpetual).value();
  // A single-name perpetual yields exactly one symbol, its underlying.
  const std::vector<UnderlyingSymbol> underlyings = underlying_symbols(specs);
  ASSERT_EQ(underlyings.size(), 1u);
  EXPECT_EQ(primitives::underlying_text(underlyings[0]), "ETH");
}

TEST(ProductSpecs, Conversions) {
  // "1e0" is not a number the parser reads, so this body fails while parsing at byte 81, before
  // any conversion.
  const std::string five =
      ":underlying \"BTC\" :tick-size 0.12345678 :max-order-notional 1e0 "
      ":max-taker-price-deviation 0.02 :min-order-size 0.0001";
  // Same five fields with a plain notional. Tick size 0.12345678 comes back as 0.123456, cut to
  // six decimals rather than rounded.
  const std::string five_ok =
      ":underlying \"BTC\" :tick-size 0.12345678 :max-order-notional 100 "
      ":max-taker-price-deviation 0.02 :min-order-size 0.0001";
  struct Case {
    std::string label;
    std::string text;
    SpecsKind kind;
    std::string expected;
  };
  // A future needs exactly six fields; its sixth (":expiry") does not appear in the output. The
  // perpetual accepts an unknown sixth field and matches its name without regard to case. When
  // both underlying and tick size are bad, the underlying error is the one reported, so underlying
  // is converted first.
  const Case cases[] = {
      {"future with a sixth field", fields("QuarterlyExpiryFuture", five_ok + " :expiry 1"),
       SpecsKind::kQuarterlyExpiryFuture,
       R"(QuarterlyExpiryFuture(QuarterlyExpiryFuture { underlying: "BTC", tick_size: )"
       R"(UnscaledI128(0.123456), max_order_notional: UnscaledI128(100), )"
       R"(max_taker_price_deviation: UnscaledI128(0.02), min_order_size: UnscaledI128(0.0001) }))"},
      {"name case ignored, unknown fields ignored",
       fields("SingleNamePerPetual", five_ok + " :extra \"x\""), SpecsKind::kSingleNamePerpetual,
       R"(SingleNamePerpetual(SingleNamePerpetual { underlying: "BTC", tick_size: )"
       R"(UnscaledI128(0.123456), max_order_notional: UnscaledI128(100), )"
       R"(max_taker_price_deviation: UnscaledI128(0.02), min_order_size: UnscaledI128(0.0001) }))"},
      {"future with five fields", fields("QuarterlyExpiryFuture", five_ok),
       SpecsKind::kQuarterlyExpiryFuture, "error: Expected 6 fields, got 5"},
      {"wrong name", std::string(kExample), SpecsKind::kQuarterlyExpiryFuture,
       "error: Expected QuarterlyExpiryFuture, got SingleNamePerpetual"},
      {"repeated field", fields("SingleNamePerpetual", five_ok + " :tick-size 0.2"),
       SpecsKind::kSingleNamePerpetual, "error: Expected field tick-size to have exactly one value"},
      {"not a structure", "5", SpecsKind::kSingleNamePerpetual,
       "error: Error parsing string into struct: 5"},
      {"not a structure either", "'(1)", SpecsKind::kIndexFundPerpetual,
       "error: Error parsing string into struct: '(1)"},
      {"evaluation error", "(+ 1 2)", SpecsKind::kQuarterlyExpiryFuture,
       "error: Plus op not yet supported"},
      {"gateway", "not even a text", SpecsKind::kMarketGateway,
       "error: Cannot convert other specs expr to product specs"},
      {"kyc", std::string(kExample), SpecsKind::kKyc,
       "error: Cannot convert other specs expr to product specs"},
      {"bad underlying first", fields("SingleNamePerpetual", ":underlying \"eth\" :tick-size \"x\" :a 1 :b 2 :c 3"),
       SpecsKind::kSingleNamePerpetual,
       "error: Conversion error: Illegal character in 101 charset=0ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"amount of a text", fields("SingleNamePerpetual", ":underlying \"ETH\" :tick-size \"x\" :a 1 :b 2 :c 3"),
       SpecsKind::kSingleNamePerpetual, R"(error: Wrong type Str("x"))"},
      {"scientific text is no number", fields("SingleNamePerpetual", five), SpecsKind::kSingleNamePerpetual,
       "error: Error parsing string into struct: Parsing error at byte 81 \"1e0 :max-taker-p\": "
       "expected ')' in closing paren at byte 81"},
  };
  // The gateway and KYC rows fail on kind alone, so "not even a text" is never parsed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(converted(c.text, c.kind), c.expected);
  }
  // A missing field fails like a repeated one.
  EXPECT_EQ(converted(fields("SingleNamePerpetual", ":underlying \"ETH\" :a 1 :b 2 :c 3 :d 4"),
                      SpecsKind::kSingleNamePerpetual),
            "error: Expected field tick-size to have exactly one value");
}

TEST(ProductSpecs, IndexFund) {
  // rest carries the closing parenthesis, so each case only supplies the two list fields.
  const std::string rest =
      " :rebalance-interval 86400 :initial-index-price 1000 :tick-size 0.01 :max-order-notional "
      "100000 :max-taker-price-deviation 0.05 :min-order-size 0.1)";
  const std::string head = "(IndexFundPerpetual ";
  const std::string tail =
      ", rebalance_interval: 86400, initial_index_price: UnscaledI128(1000), tick_size: "
      "UnscaledI128(0.01), max_order_notional: UnscaledI128(100000), max_taker_price_deviation: "
      "UnscaledI128(0.05), min_order_size: UnscaledI128(0.1) })";
  struct Case {
    std::string fields;
    std::string expected;
  };
  // Underlyings and weights are paired in order and the shorter list decides the count: a surplus
  // of weights is dropped. A repeated symbol keeps its last weight (ETH 0.8), and the allocation
  // prints sorted (BTC before ETH). An underlying given as a string instead of a quoted list is a
  // type error.
  const Case cases[] = {
      {R"(:underlying '("ETH" "BTC" "SOL") :weights '(0.5 0.5))",
       R"(IndexFundPerpetual(IndexFundPerpetual { allocation: {"BTC": UnscaledI128(0.5), )"
       R"("ETH": UnscaledI128(0.5)})" + tail},
      {R"(:underlying '("ETH" "ETH") :weights '(0.2 0.8))",
       R"(IndexFundPerpetual(IndexFundPerpetual { allocation: {"ETH": UnscaledI128(0.8)})" + tail},
      {R"(:underlying '("ETH") :weights '(0.2 0.8 0.9))",
       R"(IndexFundPerpetual(IndexFundPerpetual { allocation: {"ETH": UnscaledI128(0.2)})" + tail},
      {":underlying '() :weights '()", "IndexFundPerpetual(IndexFundPerpetual { allocation: {}" + tail},
      {R"(:underlying '("ETH" "eth") :weights '(1 1))",
       "error: Conversion error: Illegal character in 101 charset=0ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {R"(:underlying '("ETH") :weights '(1 "x"))", R"(error: Wrong type Str("x"))"},
      {R"(:underlying "ETH" :weights '(1))", R"(error: Wrong type Str("ETH"))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    EXPECT_EQ(converted(head + c.fields + rest, SpecsKind::kIndexFundPerpetual), c.expected);
  }

  // Builds an otherwise valid index fund with the given interval and reports either the parsed
  // value or the error message.
  const auto interval = [&](std::string_view value) {
    const std::string text = head + R"(:underlying '("ETH") :weights '(1) :rebalance-interval )" +
                             std::string(value) +
                             " :initial-index-price 1 :tick-size 1 :max-order-notional 1 "
                             ":max-taker-price-deviation 1 :min-order-size 1)";
    Result<IndexFundPerpetual> r = index_fund_perpetual_from_text(text);
    return r ? std::to_string(r->rebalance_interval) : r.error().message();
  };
  // A fractional interval is truncated (3600.9 to 3600). A negative value, or one past the largest
  // u64, is rejected.
  EXPECT_EQ(interval("3600.9"), "3600");
  EXPECT_EQ(interval("-1"), "Invalid u64");
  EXPECT_EQ(interval("18446744073709551616"), "Invalid u64");

  const ProductSpecs index =
      as_product_specs(SpecsExpr{head + R"(:underlying '("SOL" "BTC") :weights '(1 2))" + rest},
                       SpecsKind::kIndexFundPerpetual)
          .value();
  std::vector<std::string> names;
  for (const UnderlyingSymbol& s : underlying_symbols(index))
    names.emplace_back(primitives::underlying_text(s));
  // Symbols come back sorted, not in the order written ("SOL" before "BTC").
  EXPECT_EQ(names, (std::vector<std::string>{"BTC", "SOL"}));
}

TEST(ProductSpecs, FundingBand) {
  // The funding band is symmetric at plus and minus 0.005.
  EXPECT_EQ(decimal::to_string(kFundingUpperBound), "0.005");
  EXPECT_EQ(decimal::to_string(kFundingLowerBound), "-0.005");
}

}  // namespace
}  // namespace zol::specs

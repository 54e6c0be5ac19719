/*
 * Checks price metadata: the variant a product symbol maps to, and the JSON form with a `t` tag
 * and, for index funds, a `c` map from underlying symbol to weight. Round trips write, read back
 * and write again, so reading must keep what writing emits, including the scale of each weight and
 * the key order. The remaining tables list inputs the reader accepts in a looser form, and the
 * exact error text for each rejected input.
 */
#include "accounting/price_metadata.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "accounting_test_support.h"
#include "support/test_values.h"

namespace zol::accounting {
namespace {

using test_values::symbol;
using namespace testing;
using nlohmann::ordered_json;

TEST(PriceMetadata, OfProductSymbol) {
  EXPECT_TRUE(
      std::holds_alternative<SingleNamePerpetualMetadata>(price_metadata_of(symbol("ETHP"))));
  EXPECT_TRUE(
      std::holds_alternative<QuarterlyExpiryFutureMetadata>(price_metadata_of(symbol("ETHFH"))));
  primitives::ProductSymbol broken;
  broken.bytes = {0xff, 0xff, 0xff, 0xff, 0, 0};
  // Symbol bytes that cannot be unpacked make price_metadata_of throw InternalError instead of
  // returning an error.
  EXPECT_EQ(internal_error_text([&] { (void)price_metadata_of(broken); }),
            "Unpacking bytes from a ProductSymbol should never fail");
}

TEST(PriceMetadata, DictionaryForm) {
  IndexFundPerpetualMetadata fund;
  // Weights are inserted out of order, yet the JSON lists BTC, ET, ETH, so the map is ordered by
  // underlying symbol; 0.50 keeps its scale through the round trip.
  fund.weights[primitives::parse_underlying_symbol("ETH").value()] = dec("0.50");
  fund.weights[primitives::parse_underlying_symbol("BTC").value()] = dec("0.5");
  fund.weights[primitives::parse_underlying_symbol("ET").value()] = dec("-1");
  struct Case {
    PriceMetadata metadata;
    const char* json;
  };
  const Case cases[] = {
      {EmptyMetadata{}, R"({"t":"Empty"})"},
      {SingleNamePerpetualMetadata{}, R"({"t":"SingleNamePerpetual"})"},
      {QuarterlyExpiryFutureMetadata{}, R"({"t":"QuarterlyExpiryFuture"})"},
      {fund, R"({"t":"IndexFundPerpetual","c":{"BTC":"0.5","ET":"-1","ETH":"0.50"}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(price_metadata_to_json(c.metadata).dump(), c.json);
    const Result<PriceMetadata> back = price_metadata_from_json(ordered_json::parse(c.json));
    ASSERT_TRUE(back.has_value()) << back.error().message();
    EXPECT_EQ(price_metadata_to_json(*back).dump(), c.json);
  }
}

TEST(PriceMetadata, ReadingIsLenientWhereTheFormAllows) {
  struct Case {
    const char* input;
    const char* normalised;
  };
  // The reader accepts a null `c` for Empty, keys in either order, numeric weights and exponent
  // text. The output keeps a single ETH weight, 0.001, taken from the later "1e-3" key, and
  // nothing from the "ETH " key.
  const Case cases[] = {
      {R"({"t":"Empty","c":null})", R"({"t":"Empty"})"},
      {R"({"c":{"ETH ":1,"BTC":0.25,"ETH":"1e-3"},"t":"IndexFundPerpetual"})",
       R"({"t":"IndexFundPerpetual","c":{"BTC":"0.25","ETH":"0.001"}})"},
      {R"({"t":"IndexFundPerpetual","c":{}})", R"({"t":"IndexFundPerpetual","c":{}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const Result<PriceMetadata> r = price_metadata_from_json(ordered_json::parse(c.input));
    ASSERT_TRUE(r.has_value()) << r.error().message();
    EXPECT_EQ(price_metadata_to_json(*r).dump(), c.normalised);
  }
}

TEST(PriceMetadata, Rejected) {
  struct Case {
    const char* input;
    const char* message;
  };
  // Each message is compared exactly, so any change to the reader's wording breaks a row. Weight
  // keys must be upper-case letters, at most four of them, and each weight must parse as a
  // decimal.
  const Case cases[] = {
      {R"({"t":"Perpetual"})",
       "unknown variant `Perpetual`, expected one of `Empty`, `SingleNamePerpetual`, "
       "`IndexFundPerpetual`, `QuarterlyExpiryFuture`"},
      {R"("Empty")", "invalid type: string, expected a map with keys `t` and `c`"},
      {R"({"t":"Empty","c":{}})", "unexpected field `c` for variant `Empty`"},
      {R"({"t":"IndexFundPerpetual"})", "missing field `c`"},
      {R"({"t":"IndexFundPerpetual","c":[]})",
       "invalid type: array for `c`, expected a map of weights"},
      {R"({"t":"IndexFundPerpetual","c":{"eth":"1"}})",
       "Conversion error: Illegal character in 101 charset=0ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {R"({"t":"IndexFundPerpetual","c":{"ETHUS":"1"}})",
       "Error parsing string into struct: Expected up to 4 ASCII characters for underlying "
       "symbol; got Ok(\"ETHUS\")"},
      {R"({"t":"IndexFundPerpetual","c":{"ETH":"x"}})",
       "invalid value for `weight`: Invalid value for decimal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const Result<PriceMetadata> r = price_metadata_from_json(ordered_json::parse(c.input));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), c.message);
  }
}

}  // namespace
}  // namespace zol::accounting

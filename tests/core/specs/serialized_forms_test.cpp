/*
 * Round-trips TradableProductKey, SpecsKey and TradableProductParameters through JSON and checks
 * each decoding failure message. Decoding fails at the first problem found, walking outer mapping,
 * specs, kind, name and then parameters. Name-length failures come from building the keys rather
 * than from JSON shape, so their messages lack the serialization prefix.
 */
#include "specs/serialized_forms.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zol::specs {
namespace {

using Json = nlohmann::ordered_json;

TEST(SerializedForms, RoundTrips) {
  const SpecsKey perp = make_specs_key(SpecsKind::kSingleNamePerpetual, "ETHP").value();
  // The futures specs name carries a "{}" placeholder, while the quarter travels separately as
  // parameters.
  const SpecsKey futures = make_specs_key(SpecsKind::kQuarterlyExpiryFuture, "ETHF{}").value();
  const TradableProductParameters september{Quarter::kSeptember};
  // One key without parameters and one with September, so both the null and the present branches
  // round-trip.
  for (const TradableProductKey& key : {make_tradable_product_key(perp, std::nullopt).value(),
                                        make_tradable_product_key(futures, september).value()}) {
    SCOPED_TRACE(debug_form(key));
    EXPECT_EQ(tradable_product_key_from_json(to_json(key)).value(), key);
    EXPECT_EQ(specs_key_from_json(to_json(key.specs)).value(), key.specs);
    if (key.parameters) {
      EXPECT_EQ(parameters_from_json(to_json(*key.parameters)).value(), *key.parameters);
    }
  }
  // Unknown members are ignored; a missing "parameters" is null.
  EXPECT_EQ(tradable_product_key_from_json(
                Json::parse(R"({"specs": {"name": "ETHP", "kind": "SINGLENAMEPERP", "x": 1}})"))
                .value(),
            make_tradable_product_key(perp, std::nullopt).value());
}

TEST(SerializedForms, Mismatches) {
  const std::string prefix = "Serialization or deserialization failed: ";
  struct Case {
    std::string json;
    std::string message;
  };
  // Kind text is matched case-sensitively ("Kyc" fails). Parameters use tag "t" and content "c",
  // and the quarter must be spelled out in full rather than given as a letter. A 29-byte name
  // fails as a specs key; a 27-byte name is a valid specs key but too long for a tradable product
  // key.
  const Case cases[] = {
      {"[]", prefix + "expected a mapping for TradableProductKey"},
      {"{}", prefix + "missing field `specs`"},
      {R"({"specs": 1})", prefix + "expected a mapping for SpecsKey"},
      {R"({"specs": {"name": "ETHP"}})", prefix + "missing field `kind`"},
      {R"({"specs": {"kind": "KYC", "name": 5}})",
       prefix + "invalid type for `name`, expected a string"},
      {R"({"specs": {"kind": "Kyc", "name": "k"}})", prefix + "unknown SpecsKind Kyc"},
      {R"({"specs": {"kind": "KYC", "name": "k"}, "parameters": "March"})",
       prefix + "expected a mapping for TradableProductParameters"},
      {R"({"specs": {"kind": "KYC", "name": "k"}, "parameters": {"t": "Perpetual", "c": "March"}})",
       prefix + "unknown variant Perpetual, expected QuarterlyExpiryFuture"},
      {R"({"specs": {"kind": "KYC", "name": "k"}, "parameters": {"t": "QuarterlyExpiryFuture"}})",
       prefix + "missing field `c`"},
      {R"({"specs": {"kind": "KYC", "name": "k"}, )"
       R"("parameters": {"t": "QuarterlyExpiryFuture", "c": "H"}})",
       prefix + "unknown Quarter H"},
      {R"({"specs": {"kind": "KYC", "name": "12345678901234567890123456789"}})",
       "Specs name too long 12345678901234567890123456789"},
      {R"({"specs": {"kind": "KYC", "name": "123456789012345678901234567"}})",
       "Specs name 123456789012345678901234567 is too long for a tradable product key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const Result<TradableProductKey> r = tradable_product_key_from_json(Json::parse(c.json));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), c.message);
  }
}

}  // namespace
}  // namespace zol::specs

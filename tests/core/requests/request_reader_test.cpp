/*
 * Checks from_json against what to_json writes: each request kind must read back to the same
 * record and document, including extreme values. Every read failure must name the JSON path of the
 * member at fault. A table of valid order documents with one change each drives a parameterized
 * test, while nested commands and the block-number grammar get their own cases.
 */
#include "requests/request_reader.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "decimal/parse.h"
#include "requests/intent_json.h"
#include "requests/request_envelope.h"
#include "specs/serialized_forms.h"
#include "support/test_values.h"

namespace zol::requests {
namespace {

using test_values::amount;
using Json = nlohmann::ordered_json;

// Fills every byte with one value, so each signature used in a round trip differs from the
// default.
primitives::Signature signature_of(std::uint8_t fill) {
  primitives::Signature out;
  out.bytes.fill(fill);
  return out;
}

// The negative price with six decimals tests both sign and scale on the way back. Both signatures
// are set, and stop_price is left at its default.
OrderIntent sample_order() {
  OrderIntent order;
  order.symbol = primitives::parse_product_symbol("ETHP").value();
  order.strategy = accounting::parse_strategy_id("main").value();
  order.side = primitives::OrderSide::kAsk;
  order.order_type = OrderType::kPostOnlyLimit;
  order.nonce.bytes.fill(0x21);
  order.amount = amount("1.5");
  order.price = amount("-2000.000001");
  order.session_key_signature = signature_of(0x1c);
  order.signature = signature_of(0xab);
  return order;
}

// Reading back what to_json wrote gives the same record, and writing it
// again the same document.
template <class T>
void expect_round_trip(const T& record) {
  const Json written = to_json(record);
  const Result<T> read = from_json<T>(written);
  // In this void helper, ASSERT_TRUE only returns from the helper, so the calling test goes on to
  // its next record.
  ASSERT_TRUE(read.has_value()) << read.error().message() << "\n" << written.dump();
  // The written document is always compared. The records are also compared when T has operator==,
  // so types without it still get the document check.
  EXPECT_EQ(to_json(*read), written);
  if constexpr (std::equality_comparable<T>) EXPECT_EQ(*read, record);
}

TEST(RequestReader, ReadsBackEveryWrittenForm) {
  expect_round_trip(sample_order());
  // A market order with no session key signature and a default signature, which checks that absent
  // and zero values survive the round trip.
  OrderIntent unsigned_market = sample_order();
  unsigned_market.order_type = OrderType::kMarket;
  unsigned_market.session_key_signature.reset();
  unsigned_market.signature = {};
  expect_round_trip(unsigned_market);

  // Cancel order with no session key signature, written as null, and an order hash of all 0xfe.
  CancelOrderIntent cancel{sample_order().symbol, {}, {}, std::nullopt, signature_of(1)};
  cancel.order_hash.bytes.fill(0xfe);
  expect_round_trip(cancel);
  expect_round_trip(CancelAllIntent{sample_order().symbol, sample_order().strategy, {}, {}});
  WithdrawIntent withdraw{sample_order().strategy, {}, amount("0.000001"), {}, {}};
  withdraw.currency.bytes.fill(0x0b);
  expect_round_trip(withdraw);
  // The amount is 2^96 − 1 units of 10^-6, a large magnitude that has to come back exact.
  expect_round_trip(WithdrawZOLIntent{amount("79228162514264337593543.950335"), {}, {}});
  expect_round_trip(InsuranceFundWithdrawIntent{withdraw.currency, amount("100"), {}, {}});
  expect_round_trip(ProfileUpdate{{}, true, signature_of(7)});

  accounting::IndexFundPerpetualMetadata fund;
  fund.weights[primitives::parse_underlying_symbol("ETH").value()] =
      decimal::parse_decimal("0.25").value();
  expect_round_trip(IndexPrice{sample_order().symbol, amount("1.5"), amount("-2"), fund, 26});
  expect_round_trip(Block{0});
  expect_round_trip(Block{0x1a});
  // ~0ULL is the maximum uint64, written as "0xffffffffffffffff".
  expect_round_trip(Block{~0ULL});
  expect_round_trip(StampedTimeValue{10, -1});
  // The maximum epoch id paired with the minimum int64 timestamp covers both signed and unsigned
  // extremes.
  expect_round_trip(AdvanceEpoch{~0ULL, {0, std::numeric_limits<std::int64_t>::min()}});
  expect_round_trip(AdvanceSettlementEpoch{
      3, {1, 2}, {TradeMining{}, PnlRealization{}, FundingDistribution{},
                  FuturesExpiry{specs::Quarter::kDecember}}});
  expect_round_trip(MintPriceCheckpoint{5});
  // The perpetual key is read from its JSON with null parameters. It is listed twice so that
  // duplicate additions are shown to round trip.
  const specs::TradableProductKey perpetual =
      specs::tradable_product_key_from_json(
          Json::parse(R"({"specs": {"kind": "SINGLENAMEPERP", "name": "ETHP"}, "parameters": null})"))
          .value();
  expect_round_trip(UpdateProductListings{{perpetual, perpetual}, {}});
}

// Exponent notation is accepted as input: 1.23456789e2 reads as 123.456789, equal to
// amount("123.456789").
TEST(RequestReader, AmountTextsAreRecordedLikeConstructorArguments) {
  Json document = to_json(WithdrawZOLIntent{amount("1"), {}, {}});
  document["c"]["amount"] = "1.23456789e2";
  EXPECT_EQ(from_json<WithdrawZOLIntent>(document)->amount, amount("123.456789"));
}

// Each case changes one member of a valid document; the error names where.
struct Fault {
  // Turned into the gtest case name by the generator below.
  const char* name;
  // Captureless lambdas convert to this pointer, so each case builds a fresh document.
  Json (*document)();
  // The exact expected error text, including the path.
  const char* message;
};

// A valid order document, built anew on each call so cases never share changes.
Json order() { return to_json(sample_order()); }
// Assigning through a json_pointer creates members that are missing. For example, "/x" adds an
// envelope member and "/c/stop_price" adds a member next to the real stopPrice.
Json with(Json document, const Json::json_pointer& at, Json value) {
  document[at] = std::move(value);
  return document;
}

// Paths join members with dots and quote an empty name. JSON kinds are named dict, list, str, int,
// bool and None. An order type of -1 fails the unsigned read before 4 would fail the type lookup,
// and text longer than 1024 bytes fails before it is parsed as a decimal.
const Fault kOrderFaults[] = {
    {"not a dict", [] { return Json::array(); }, "document: expected dict, got list"},
    {"no tag", [] { Json d = order(); d.erase("t"); return d; }, "t: missing"},
    {"extra envelope member",
     [] { return with(order(), "/x"_json_pointer, 1); }, "x: unknown member"},
    {"member without a name",
     [] { Json d = order(); d["c"][""] = 1; return d; }, "c.\"\": unknown member"},
    {"unknown tag", [] { return with(order(), "/t"_json_pointer, "Foo"); },
     "t: unknown tag 'Foo'"},
    {"another request's tag", [] { return with(order(), "/t"_json_pointer, "CancelOrder"); },
     "t: expected 'Order', got 'CancelOrder'"},
    {"tag not text", [] { return with(order(), "/t"_json_pointer, 3); },
     "t: expected str, got int"},
    {"content not a dict", [] { return with(order(), "/c"_json_pointer, nullptr); },
     "c: expected dict, got None"},
    {"missing member", [] { Json d = order(); d["c"].erase("nonce"); return d; }, "c.nonce: missing"},
    {"unknown member", [] { return with(order(), "/c/stop_price"_json_pointer, "0"); },
     "c.stop_price: unknown member"},
    {"amount not text", [] { return with(order(), "/c/amount"_json_pointer, 1); },
     "c.amount: expected str, got int"},
    {"amount not decimal", [] { return with(order(), "/c/price"_json_pointer, "1,5"); },
     "c.price: Invalid value for decimal"},
    {"order type out of range", [] { return with(order(), "/c/orderType"_json_pointer, 4); },
     "c.orderType: unknown order type 4"},
    {"order type negative", [] { return with(order(), "/c/orderType"_json_pointer, -1); },
     "c.orderType: -1 is out of range for an unsigned 64-bit int"},
    {"side", [] { return with(order(), "/c/side"_json_pointer, "bid"); },
     "c.side: Error parsing string into struct: Invalid order side: bid"},
    {"short signature", [] { return with(order(), "/c/signature"_json_pointer, "0x00"); },
     "c.signature: Expected exactly 65 bytes"},
    {"session key signature of a wrong kind",
     [] { return with(order(), "/c/sessionKeySignature"_json_pointer, false); },
     "c.sessionKeySignature: expected str, got bool"},
    {"overlong text",
     [] { return with(order(), "/c/amount"_json_pointer, std::string(1025, '1')); },
     "c.amount: text of 1025 bytes is longer than 1024"},
};

class OrderFault : public testing::TestWithParam<Fault> {};

TEST_P(OrderFault, NamesThePath) {
  const Result<OrderIntent> read = from_json<OrderIntent>(GetParam().document());
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().message(), GetParam().message);
}

// gtest names may hold only letters, digits and underscores, so "not a dict" becomes not_a_dict.
INSTANTIATE_TEST_SUITE_P(RequestReader, OrderFault, testing::ValuesIn(kOrderFaults),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           // The cast to unsigned char keeps std::isalnum defined for bytes above
                           // 0x7f.
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// Array elements appear in paths as [index]. An action that takes no content rejects even a null
// c, and tags are case-sensitive, so TradeMining is unknown where tradeMining is valid.
TEST(RequestReader, NestedPathsAndForms) {
  Json settlement = to_json(AdvanceSettlementEpoch{1, {1, 2}, {TradeMining{}, TradeMining{}}});
  settlement["c"]["actions"][1] = Json{{"t", "futuresExpiry"}, {"c", {{"quarter", "Jan"}}}};
  EXPECT_EQ(from_json<AdvanceSettlementEpoch>(settlement).error().message(),
            "c.actions[1].c.quarter: Error parsing string into struct: Invalid quarter");
  settlement["c"]["actions"][1] = Json{{"t", "tradeMining"}, {"c", nullptr}};
  EXPECT_EQ(from_json<AdvanceSettlementEpoch>(settlement).error().message(),
            "c.actions[1].c: unknown member");
  settlement["c"]["actions"][1] = Json{{"t", "TradeMining"}};
  EXPECT_EQ(from_json<AdvanceSettlementEpoch>(settlement).error().message(),
            "c.actions[1].t: unknown tag 'TradeMining'");

  Json epoch = to_json(AdvanceEpoch{1, {1, 2}});
  // ~0ULL fits a uint64 but not the signed 64-bit timestamp, and the message gives the full value.
  epoch["c"]["time"]["timestamp"] = ~0ULL;
  EXPECT_EQ(from_json<AdvanceEpoch>(epoch).error().message(),
            "c.time.timestamp: 18446744073709551615 is out of range for a signed 64-bit int");

  Json listings = to_json(UpdateProductListings{});
  listings["c"]["removals"] = Json::array({Json::object()});
  // Only the path prefix is checked, because the rest of the message comes from the specs reader.
  EXPECT_TRUE(from_json<UpdateProductListings>(listings).error().message().starts_with(
      "c.removals[0]: "));
}

// A block must be "0x" with a lowercase x followed by 1 to 16 hex digits of either case, with no
// leading zero except in "0x0". "0x" alone fails, and the 17-digit 0x10000000000000000 overflows
// 64 bits.
TEST(RequestReader, BlockNumbersAreQuantityTexts) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> number;
  } kCases[] = {
      {"0x0", 0},           {"0x1A", 26},          {"0xffffffffffffffff", ~0ULL},
      {"0x", std::nullopt}, {"0x01", std::nullopt}, {"1a", std::nullopt},
      {"0x1g", std::nullopt}, {"0x10000000000000000", std::nullopt}, {"0X1", std::nullopt},
  };
  for (const auto& c : kCases) {
    const Result<Block> read = from_json<Block>(Json{{"t", "Block"}, {"c", c.text}});
    // Valid texts must give the exact number, and every invalid text must give the same message
    // quoting its input.
    if (c.number) {
      ASSERT_TRUE(read.has_value()) << c.text;
      EXPECT_EQ(read->number, *c.number);
    } else {
      ASSERT_FALSE(read.has_value()) << c.text;
      EXPECT_EQ(read.error().message(),
                std::string("c: expected \"0x\" and hex digits without leading zeros, got '") +
                    c.text + "'");
    }
  }
}

}  // namespace
}  // namespace zol::requests

/*
 * Checks operator requests in three forms: the word-by-word encoding of an index price and its
 * 25-byte hash, the JSON envelopes of commands, and their debug text. eth_price builds one fixed
 * ETHP price whose metadata varies, and fund gives two-symbol index fund weights. word_hex reads
 * one 32-byte word of an encoding, so each assertion pins a single slot.
 */
#include "requests/operator_requests.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/hex.h"
#include "base/keccak.h"
#include "decimal/parse.h"
#include "requests/request_envelope.h"
#include "support/test_values.h"

namespace zol::requests {
namespace {

using test_values::amount;
using Json = nlohmann::ordered_json;

// Price 1.5, previous price -2 and timestamp 26. Only the metadata changes between tests.
IndexPrice eth_price(accounting::PriceMetadata metadata) {
  return {primitives::parse_product_symbol("ETHP").value(), amount("1.5"), amount("-2"),
          std::move(metadata), 26};
}

accounting::PriceMetadata fund() {
  accounting::IndexFundPerpetualMetadata out;
  // ETH is inserted before BTC, but the encoding, JSON and debug forms all list BTC first, so the
  // weights are not emitted in insertion order.
  out.weights[primitives::parse_underlying_symbol("ETH").value()] =
      decimal::parse_decimal("0.25").value();
  // 0.7500001 has seven decimals, one more than the hash encoding keeps, as word 14 of the dynamic
  // test shows.
  out.weights[primitives::parse_underlying_symbol("BTC").value()] =
      decimal::parse_decimal("0.7500001").value();
  return out;
}

// Word index i covers bytes 32*i to 32*i+31; for example, index 4 reads bytes 128 to 159.
std::string word_hex(const std::vector<std::uint8_t>& bytes, std::size_t index) {
  return hex_encode(std::span(bytes).subspan(32 * index, 32));
}

std::string zeros(std::size_t n) { return std::string(n, '0'); }

TEST(IndexPriceHash, StaticMetadataIsFiveWords) {
  const std::vector<std::uint8_t> encoding = index_price_encoding(eth_price(accounting::SingleNamePerpetualMetadata{}));
  // 160 bytes is 5 words of 32. Every field here is static, so the encoding has no offset words.
  ASSERT_EQ(encoding.size(), 160u);
  EXPECT_EQ(word_hex(encoding, 0), "04455448500000" + zeros(50));           // short text "ETHP"
  EXPECT_EQ(word_hex(encoding, 1), zeros(58) + "16e360");                   // 1.5 * 10^6
  EXPECT_EQ(word_hex(encoding, 2), zeros(30) + "01" + zeros(26) + "1e8480");  // -2: sign byte 15
  EXPECT_EQ(word_hex(encoding, 3), zeros(63) + "1");                          // variant 1
  EXPECT_EQ(word_hex(encoding, 4), zeros(62) + "1a");                         // timestamp 26
  // index_price_hash is the first 25 bytes of keccak256 over this encoding, compared byte by byte.
  const Digest256 digest = keccak256(encoding);
  EXPECT_EQ(index_price_hash(eth_price(accounting::SingleNamePerpetualMetadata{})).bytes,
            (std::array<std::uint8_t, 25>{digest[0], digest[1], digest[2], digest[3], digest[4],
                                          digest[5], digest[6], digest[7], digest[8], digest[9],
                                          digest[10], digest[11], digest[12], digest[13],
                                          digest[14], digest[15], digest[16], digest[17],
                                          digest[18], digest[19], digest[20], digest[21],
                                          digest[22], digest[23], digest[24]}));
}

// Index fund metadata holds arrays, which makes the whole tuple dynamic. Word 0 is therefore an
// offset of 0x20 (32), and the metadata field in the head holds an offset instead of its value.
TEST(IndexPriceHash, IndexFundMetadataIsDynamic) {
  const std::vector<std::uint8_t> encoding = index_price_encoding(eth_price(fund()));
  // offset, 3 static words, metadata offset, timestamp; then the metadata
  // tuple (index, offset), its tuple (two offsets), two arrays of two.
  ASSERT_EQ(encoding.size(), 32u * 16);
  EXPECT_EQ(word_hex(encoding, 0), zeros(62) + "20");
  EXPECT_EQ(word_hex(encoding, 4), zeros(62) + "a0");   // metadata after five head words
  EXPECT_EQ(word_hex(encoding, 5), zeros(62) + "1a");
  // Variant 2 for index fund metadata, where the static test put variant 1 in word 3.
  EXPECT_EQ(word_hex(encoding, 6), zeros(63) + "2");
  // 0x40 (64) skips the two-word head of (index, offset) to the inner tuple at word 8.
  EXPECT_EQ(word_hex(encoding, 7), zeros(62) + "40");
  // Measured from word 8: the symbols array length sits two words on, at word 10, and the weights
  // array length sits five words on, at word 13, which is 0xa0 (160) bytes.
  EXPECT_EQ(word_hex(encoding, 9), zeros(62) + "a0");    // weights after the symbols
  EXPECT_EQ(word_hex(encoding, 10), zeros(63) + "2");    // two symbols, BTC first
  EXPECT_EQ(word_hex(encoding, 11), "03425443" + zeros(56));
  EXPECT_EQ(word_hex(encoding, 13), zeros(63) + "2");    // two weights
  // 0x0b71b0 is 750000 and 0x03d090 is 250000, the same six-decimal scale as the price word, so
  // the seventh decimal of 0.7500001 is cut off.
  EXPECT_EQ(word_hex(encoding, 14), zeros(58) + "0b71b0");  // BTC 0.7500001 records as 0.75
  EXPECT_EQ(word_hex(encoding, 15), zeros(58) + "03d090");  // ETH 0.25
}

// Each Cmd is written as {"t": tag, "c": content}, and GenesisCmd has no content. Block numbers
// are hex quantities without leading zeros, so 0 is "0x0". Settlement actions use lowerCamel tags
// while commands use PascalCase, and the JSON keeps the full 0.7500001 weight that the hash
// encoding cuts.
TEST(OperatorRequests, DictionaryForms) {
  primitives::StampedTimeValue t{10, -1};
  const specs::SpecsKey futures =
      specs::make_specs_key(specs::SpecsKind::kQuarterlyExpiryFuture, "ETHF{}").value();
  struct Case {
    Cmd cmd;
    std::string json;
  };
  const Case cases[] = {
      {GenesisCmd{}, R"({"t":"Genesis"})"},
      {Block{26}, R"({"t":"Block","c":"0x1a"})"},
      {Block{0}, R"({"t":"Block","c":"0x0"})"},
      {Block{UINT64_MAX}, R"({"t":"Block","c":"0xffffffffffffffff"})"},
      {t, R"({"t":"AdvanceTime","c":{"value":10,"timestamp":-1}})"},
      {AdvanceEpoch{3, t}, R"({"t":"AdvanceEpoch","c":{"epochId":3,"time":{"value":10,"timestamp":-1}}})"},
      {AdvanceSettlementEpoch{4, t, {TradeMining{}, FuturesExpiry{specs::Quarter::kMarch}}},
       R"({"t":"AdvanceSettlementEpoch","c":{"epochId":4,"time":{"value":10,"timestamp":-1},)"
       R"("actions":[{"t":"tradeMining"},{"t":"futuresExpiry","c":{"quarter":"March"}}]}})"},
      {MintPriceCheckpoint{5}, R"({"t":"PriceCheckpoint","c":{"timeValue":5}})"},
      {UpdateProductListings{{specs::TradableProductKey{futures, specs::TradableProductParameters{specs::Quarter::kJune}}}, {}},
       R"({"t":"UpdateProductListings","c":{"additions":[{"specs":{"kind":"QUARTERLYEXPIRYFUTURE",)"
       R"("name":"ETHF{}"},"parameters":{"t":"QuarterlyExpiryFuture","c":"June"}}],"removals":[]}})"},
      {eth_price(fund()),
       R"({"t":"IndexPrice","c":{"symbol":"ETHP","price":"1.5","prevPrice":"-2","metadata":)"
       R"({"t":"IndexFundPerpetual","c":{"BTC":"0.7500001","ETH":"0.25"}},"timestamp":26}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(to_json(c.cmd).dump(), c.json);
  }
  // DisasterRecovery is an AdminCmd and not a Cmd, so it is wrapped in Request before writing.
  const AdminCmd recovery = DisasterRecovery{9, {primitives::Signature{}}};
  EXPECT_EQ(to_json(Request{recovery}).dump(),
            R"({"t":"DisasterRecovery","c":{"requestIndex":9,"signatures":["0x)" + zeros(130) + R"("]}})");
}

TEST(OperatorRequests, DebugForms) {
  primitives::StampedTimeValue t{10, -1};
  EXPECT_EQ(debug_form(Block{26}), "Block(26)");
  EXPECT_EQ(debug_form(MintPriceCheckpoint{5}), "MintPriceCheckpoint { time_value: 5 }");
  EXPECT_EQ(debug_form(AdvanceEpoch{1, t}),
            "AdvanceEpoch { epoch_id: 1, time: StampedTimeValue { value: 10, timestamp: -1 } }");
  EXPECT_EQ(debug_form(AdvanceSettlementEpoch{2, t, {PnlRealization{}, FuturesExpiry{specs::Quarter::kDecember}}}),
            "AdvanceSettlementEpoch { epoch_id: 2, time: StampedTimeValue { value: 10, timestamp: "
            "-1 }, actions: [PnlRealization, FuturesExpiry { quarter: December }] }");
  // A SettlementAction wrapper shows its held action under inner.
  EXPECT_EQ(debug_form(SettlementAction{FundingDistribution{}}),
            "SettlementAction { inner: FundingDistribution }");
  // The debug form keeps the full weights, the same as the JSON.
  EXPECT_EQ(debug_form(eth_price(fund())),
            "IndexPrice { symbol: ProductSymbol(\"ETHP\"), price: UnscaledI128(1.5), prev_price: "
            "UnscaledI128(-2), metadata: IndexFundPerpetual({\"BTC\": 0.7500001, \"ETH\": 0.25}), "
            "timestamp: 26 }");
  EXPECT_EQ(debug_form(UpdateProductListings{}), "UpdateProductListings { additions: [], removals: [] }");
}

}  // namespace
}  // namespace zol::requests

/*
 * Tests strategy id hashes, the debug text of keys, key ordering and record hashing. A strategy id
 * hash is the first four bytes of keccak256 over a name's 32-byte short text, and names are
 * limited to 31 bytes. Keys compare field by field in declaration order, independent of their
 * encoded byte layout. record_hash feeds siphash13 each fixed field prefixed by its width, except
 * the epoch id, which has no prefix.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/keccak.h"
#include "base/siphash.h"
#include "keys/key_codec.h"
#include "keys/key_debug.h"
#include "keys/key_hash.h"
#include "keys/strategy_id_hash.h"
#include "support/test_values.h"

namespace zol::keys {
namespace {

using test_values::symbol;

TraderAddress make_trader(std::uint8_t last) {
  TraderAddress address;
  // Only the last address byte is set, so these traders order by that byte alone.
  address.bytes[20] = last;
  return address;
}

TEST(StrategyIdHash, WorkedExamples) {
  EXPECT_EQ(to_text(strategy_id_hash_of_name("main").value()), "0x2576ebd1");
  EXPECT_EQ(strategy_id_hash_of_name("").value().bytes,
            (std::array<std::uint8_t, 4>{0x29, 0x0d, 0xec, 0xd9}));
  // The hash is taken over the whole 32-byte short text.
  const auto id = primitives::short_text_from("main").value();
  const Digest256 digest = keccak256(id.bytes);
  EXPECT_TRUE(std::equal(digest.begin(), digest.begin() + 4,
                         generate_strategy_id_hash(id).bytes.begin()));
}

TEST(StrategyIdHash, NameLengthLimit) {
  // A short text spends one byte on the length, which leaves room for at most 31 name bytes. A
  // 32-byte name is refused.
  EXPECT_TRUE(strategy_id_hash_of_name(std::string(31, 'n')).has_value());
  auto refused = strategy_id_hash_of_name(std::string(32, 'n'));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Bytes32 has 31 utf8 bytes prefixed with 1 length byte");
}

TEST(StrategyIdHash, TextForms) {
  // Parsing accepts upper-case hex, and to_text prints lower case. The input must be exactly 4
  // bytes of even-length hex.
  const StrategyIdHash hash = parse_strategy_id_hash("0x2576EBD1").value();
  EXPECT_EQ(to_text(hash), "0x2576ebd1");
  EXPECT_EQ(debug_form(hash), "StrategyIdHash(\"0x2576ebd1\")");
  EXPECT_EQ(parse_strategy_id_hash("0x2576eb").error().message(), "Expected exactly 4 bytes");
  EXPECT_EQ(parse_strategy_id_hash("0x2576ebd").error().message(),
            "Error parsing string into struct: OddLength");
  // The word holds the hash in bytes 0..3 and zeros after, and strategy_id_hash_from_word reads it
  // back.
  const primitives::Bytes32 word = to_word(hash);
  EXPECT_EQ(word.bytes[3], 0xd1);
  EXPECT_TRUE(std::all_of(word.bytes.begin() + 4, word.bytes.end(), [](auto b) { return b == 0; }));
  EXPECT_EQ(strategy_id_hash_from_word(word), hash);
}

TEST(KeyDebug, Forms) {
  const TraderAddress trader = make_trader(0xab);
  const std::string address = "TraderAddress(\"0x" + std::string(40, '0') + "ab\")";
  const StrategyIdHash hash{{0x25, 0x76, 0xeb, 0xd1}};
  Bytes25 order;
  order.bytes[24] = 7;
  // Bytes25 debug text lists all 25 bytes in decimal: 24 zeros and then 7.
  const std::string order_form = "Bytes25([" + [] {
    std::string s;
    for (int i = 0; i < 24; ++i) s += "0, ";
    return s + "7";
  }() + "])";
  struct Case {
    std::string actual, expected;
  };
  const Case cases[] = {
      {debug_form(TraderKey{trader}), "TraderKey { inner: " + address + " }"},
      {debug_form(StrategyKey{trader, hash}),
       "StrategyKey { trader_address: " + address +
           ", strategy_id_hash: StrategyIdHash(\"0x2576ebd1\") }"},
      {debug_form(PositionKey{trader, hash, symbol("ETHP")}),
       "PositionKey { trader_address: " + address +
           ", strategy_id_hash: StrategyIdHash(\"0x2576ebd1\"), symbol: ProductSymbol(\"ETHP\") }"},
      {debug_form(BookOrderKey{symbol("BTCFH"), order}),
       "BookOrderKey { symbol: ProductSymbol(\"BTCFH\"), order_hash: " + order_form + " }"},
      {debug_form(PriceKey{symbol("BTCP"), order}),
       "PriceKey { symbol: ProductSymbol(\"BTCP\"), index_price_hash: " + order_form + " }"},
      {debug_form(InsuranceFundKey{}),
       "InsuranceFundKey([79, 114, 103, 97, 110, 105, 99, 73, 110, 115, 117, 114, 97, 110, 99, "
       "101, 70, 117, 110, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0])"},
      {debug_form(StatsKey{trader}), "StatsKey { trader: " + address + " }"},
      {debug_form(SignerKey{{trader}}), "SignerKey { inner: SignerAddress(" + address + ") }"},
      {debug_form(InsuranceFundContributionKey{{trader}}),
       "InsuranceFundContributionKey { inner: InsuranceFundContributorAddress(" + address + ") }"},
      {debug_form(EpochMetadataKey{7}), "EpochMetadataKey { epoch_id: 7 }"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(KeyOrder, FieldsInDeclarationOrder) {
  const StrategyIdHash low{{0x00, 0x00, 0x00, 0xff}}, high{{0x01, 0x00, 0x00, 0x00}};
  // The trader is compared first, so trader 1 sorts before trader 2 even with the larger hash. For
  // the same trader, the hash bytes decide. Epoch ids compare as numbers, 2 < 256.
  EXPECT_LT((StrategyKey{make_trader(1), high}), (StrategyKey{make_trader(2), low}));
  EXPECT_LT((StrategyKey{make_trader(1), low}), (StrategyKey{make_trader(1), high}));
  EXPECT_LT(EpochMetadataKey{2}, EpochMetadataKey{256});

  // Position keys order by trader first, while their encoded keys start with
  // the symbol.
  std::vector<PositionKey> keys = {
      {make_trader(2), low, symbol("AP")},
      {make_trader(1), low, symbol("ZP")},
  };
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys.front().trader_address, make_trader(1));
  // After sorting, trader 1's "ZP" key comes first, yet its encoded byte 1, where the symbol
  // starts, is greater than that of the later "AP" key.
  EXPECT_GT(encode_key(keys.front()).bytes[1], encode_key(keys.back()).bytes[1]);
}

// Hash input built by hand: width (8 bytes LE) and bytes per fixed field.
std::uint64_t hash_of_fields(std::initializer_list<std::span<const std::uint8_t>> fields) {
  // Each width goes in as 8 little-endian bytes, so a 21-byte trader is preceded by 21 and seven
  // zero bytes.
  std::vector<std::uint8_t> input;
  for (auto field : fields) {
    for (int i = 0; i < 8; ++i) input.push_back(std::uint8_t(field.size() >> (8 * i)));
    input.insert(input.end(), field.begin(), field.end());
  }
  return siphash13(input);
}

TEST(KeyHash, DeclaredFieldsWithWidthPrefixes) {
  const TraderAddress trader = make_trader(0x5a);
  const StrategyIdHash hash{{9, 8, 7, 6}};
  const ProductSymbol future = symbol("ETHFH");
  Bytes25 order;
  order.bytes[0] = 3;
  EXPECT_EQ(record_hash(TraderKey{trader}), hash_of_fields({trader.bytes}));
  EXPECT_EQ(record_hash(SignerKey{{trader}}), hash_of_fields({trader.bytes}));
  EXPECT_EQ(record_hash(PositionKey{trader, hash, future}),
            hash_of_fields({trader.bytes, hash.bytes, future.bytes}));
  EXPECT_EQ(record_hash(BookOrderKey{future, order}), hash_of_fields({future.bytes, order.bytes}));
  // The fund key hashes its name as a single width-prefixed field, and a bare symbol hashes as one
  // field too.
  EXPECT_EQ(record_hash(InsuranceFundKey{}), hash_of_fields({kInsuranceFundName}));
  EXPECT_EQ(record_hash(future), hash_of_fields({future.bytes}));
  // The epoch id has no width prefix.
  const std::array<std::uint8_t, 8> le{0x01, 0x02, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(record_hash(EpochMetadataKey{0x0201}), siphash13(le));
}

}  // namespace
}  // namespace zol::keys

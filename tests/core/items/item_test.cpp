/*
 * Tests the items module. It checks PackedSymbolOrder against plain byte order and moving values
 * into and out of the Item variant. It also checks the debug text of items and records, and which
 * records count as void. Further tests cover decode_item_key for each kind with its error
 * messages, and exact-name parsing of the transaction update kinds.
 */
#include "items/item.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/internal_error.h"
#include "decimal/decimal.h"
#include "items/transaction_kinds.h"
#include "keys/key_codec.h"
#include "support/test_values.h"

namespace zol::items {
namespace {

using test_values::amount;

// The ordinal map's order is the packed bytes compared byte by byte, read as
// one integer: a difference in any byte, the first and last included, and
// high bits, must order as the bytes do.
TEST(Item, PackedSymbolOrderIsTheByteOrder) {
  using Bytes = std::array<std::uint8_t, primitives::kProductSymbolBytes>;
  const Bytes symbols[] = {
      {0, 0, 0, 0, 0, 0},    {0, 0, 0, 0, 0, 1},    {0, 0, 0, 0, 0, 0xff}, {0, 0, 0, 0, 1, 0},
      {0, 0, 0, 0, 0x80, 0}, {0, 0, 0, 1, 0, 0},    {0, 0, 0x80, 0, 0, 0}, {0, 1, 0, 0, 0, 0xff},
      {1, 0, 0, 0, 0, 0},    {0x80, 0, 0, 0, 0, 0}, {0xff, 0xff, 0xff, 0xff, 0xff, 0xfe},
      {0x85, 0x22, 0x08, 0, 0, 0}, {0x82, 0x0e, 0x08, 0, 0, 0}, {0x85, 0x22, 0x03, 0, 0x48, 0},
  };
  for (const Bytes& a : symbols) {
    for (const Bytes& b : symbols) {
      SCOPED_TRACE(::testing::PrintToString(a) + " vs " + ::testing::PrintToString(b));
      // std::array's < compares bytes lexicographically, which is the order the comparator must
      // match for every pair.
      EXPECT_EQ(PackedSymbolOrder()({a}, {b}), a < b);
    }
  }
}

TEST(Item, KindsAndCopiesInAndOut) {
  const Stats stats{amount("1"), amount("2")};
  const Item item = as_item(stats);
  EXPECT_EQ(item_kind(item), ItemKind::kStats);
  // from_item returns the value for the matching kind and an "invalid item kind" error otherwise,
  // including for an empty Item.
  EXPECT_EQ(from_item<Stats>(item).value(), stats);
  EXPECT_EQ(from_item<BookOrder>(item).error().message(), "invalid item kind");
  EXPECT_EQ(from_item<accounting::Trader>(Item{}).error().message(), "invalid item kind");
  // 12 is the largest value that maps to a kind, and 13 has none.
  EXPECT_EQ(item_kind_from_value(12), ItemKind::kTradableProduct);
  EXPECT_EQ(item_kind_from_value(13), std::nullopt);
  EXPECT_EQ(item_kind_name(ItemKind::kInsuranceFundContribution), "InsuranceFundContribution");
}

TEST(Item, DebugForms) {
  struct Case {
    Item item;
    std::string text;
  };
  const std::vector<Case> cases = {
      {Item{}, "Item { inner: Empty }"},
      {as_item(Stats{amount("1"), amount("-0.5")}),
       "Item { inner: Stats(Stats { maker_volume: UnscaledI128(1), taker_volume: "
       "UnscaledI128(-0.5) }) }"},
      {as_item(Signer{{primitives::Hash{{0xab}}}}),
       "Item { inner: Signer(ReleaseHash(Hash(0xab" + std::string(62, '0') + "))) }"},
      {as_item(Specs{{"a \"q\""}}), "Item { inner: Specs(SpecsExpr(\"a \\\"q\\\"\")) }"},
      {as_item(accounting::InsuranceFund{}), "Item { inner: InsuranceFund(Balance([])) }"},
      {as_item(TradableProduct{}), "Item { inner: TradableProduct(TradableProduct) }"},
  };
  for (const Case& c : cases) EXPECT_EQ(debug_form(c.item), c.text);

  BookOrder order{OrderSide::kBid, amount("2"), amount("3"), {}, {{1, 2, 3, 4}}, 3, 9};
  // Setting byte 20, the last of the 21-byte trader address, prints as 40 zeros then "01".
  order.trader_address.bytes[20] = 1;
  EXPECT_EQ(record_debug_form(order),
            "BookOrder { side: Bid, amount: UnscaledI128(2), price: UnscaledI128(3), "
            "trader_address: TraderAddress(\"0x" + std::string(40, '0') + "01\"), "
            "strategy_id_hash: StrategyIdHash(\"0x01020304\"), book_ordinal: 3, time_value: 9 }");
  EpochMetadata epoch{amount("0"), {{primitives::parse_product_symbol("ETHP").value(), 4}}};
  EXPECT_EQ(record_debug_form(epoch),
            "EpochMetadata { zol_fee_pool: UnscaledI128(0), next_book_ordinals: "
            "{ProductSymbol(\"ETHP\"): 4} }");
}

TEST(Item, VoidRules) {
  // A default Stats is void, but even a tiny nonzero taker volume is not.
  EXPECT_TRUE(is_void(Stats{}));
  EXPECT_FALSE(is_void(Stats{amount("0"), amount("-0.000001")}));
  BookOrder priced_only;
  priced_only.price = amount("5");
  // A BookOrder with only a price set is still void, so price alone does not count.
  EXPECT_TRUE(is_void(priced_only));
  EXPECT_TRUE(is_void(Specs{}));
  EXPECT_FALSE(is_void(Specs{{"x"}}));
  // EpochMetadata, Signer and TradableProduct are not void, even when default-built.
  EXPECT_FALSE(is_void(EpochMetadata{}));
  EXPECT_FALSE(is_void(Signer{}));
  EXPECT_FALSE(is_void(TradableProduct{}));
}

TEST(Item, DecodeKeyDispatchesOnTheKind) {
  keys::TraderAddress address;
  address.bytes.fill(0x11);
  // The first byte is kept zero, like the leading 00 of the trader addresses in these tests.
  address.bytes[0] = 0;
  const H256 signer = keys::encode_key(keys::SignerKey{{address}});
  EXPECT_EQ(decode_item_key(ItemKind::kSigner, signer).value(), ItemKey(keys::SignerKey{{address}}));
  // The signer key's discriminant is 8, while a trader key needs 1.
  EXPECT_EQ(decode_item_key(ItemKind::kTrader, signer).error().message(),
            "Expected discriminant 1, got 8");
  const H256 epoch = keys::encode_key(keys::EpochMetadataKey{7});
  EXPECT_EQ(decode_item_key(ItemKind::kEpochMetadata, epoch).value(),
            ItemKey(keys::EpochMetadataKey{7}));
  // The epoch metadata key's discriminant is 11, which each other kind reports as "got 11".
  EXPECT_EQ(decode_item_key(ItemKind::kStats, epoch).error().message(), "Expected a stats key, got 11");
  EXPECT_EQ(decode_item_key(ItemKind::kEmpty, epoch).error().message(),
            "cannot decode key for empty item kind");
  const specs::SpecsKey specs_key =
      specs::make_specs_key(specs::SpecsKind::kSingleNamePerpetual, "ETHP").value();
  EXPECT_EQ(decode_item_key(ItemKind::kSpecs, specs::encode_key(specs_key)).value(),
            ItemKey(specs_key));
  EXPECT_EQ(decode_item_key(ItemKind::kSpecs, epoch).error().message(),
            "Expected a specs key, got 11");
  const specs::TradableProductKey product =
      specs::make_tradable_product_key(specs_key, std::nullopt).value();
  EXPECT_EQ(decode_item_key(ItemKind::kTradableProduct, specs::encode_key(product)).value(),
            ItemKey(product));
  EXPECT_EQ(decode_item_key(ItemKind::kTradableProduct, epoch).error().message(),
            "Expected a tradable product key, got 11");
}

// Names must match exactly: a wrong case or a leading space fails, and the error quotes the text
// as given.
TEST(TransactionKinds, ParseExactNames) {
  EXPECT_EQ(parse_strategy_update_kind("RealizedPnl").value(), StrategyUpdateKind::kRealizedPnl);
  EXPECT_EQ(parse_trader_update_kind("Profile").value(), TraderUpdateKind::kProfile);
  EXPECT_EQ(parse_insurance_fund_update_kind("Withdraw").value(), InsuranceFundUpdateKind::kWithdraw);
  EXPECT_EQ(parse_strategy_update_kind("Unassigned").error().message(),
            "Invalid StrategyUpdateKind value \"Unassigned\"");
  EXPECT_EQ(parse_trader_update_kind("profile").error().message(),
            "Invalid TraderUpdateKind value \"profile\"");
  EXPECT_EQ(parse_insurance_fund_update_kind(" Deposit").error().message(),
            "Invalid InsuranceFundUpdateKind value \" Deposit\"");
}

}  // namespace
}  // namespace zol::items

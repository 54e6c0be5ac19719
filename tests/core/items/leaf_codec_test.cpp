/*
 * Tests the item leaf codec. Each Item is ABI-encoded as a kind word followed by its fields, and
 * its tree leaf is the Keccak-256 of those bytes. Decoding by ItemKind tries that kind's schemas
 * in turn and converts the token tree back into an Item. Worked examples pin exact encodings and
 * digests, and sample_items feeds the round-trip and batch tests. Table-driven cases fix which odd
 * inputs are read leniently, which are rejected with an Other error, and which break an invariant
 * and throw InternalError.
 */
#include "items/leaf_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hex.h"
#include "base/internal_error.h"
#include "base/keccak.h"
#include "decimal/decimal.h"
#include "smt/value.h"
#include "support/test_values.h"

namespace zol::items {
namespace {

using test_values::amount;
using test_values::concat;
using test_values::symbol;
using test_values::trader_address;
using test_values::w;
using abi::Word;
using accounting::Balance;
using Bytes = std::vector<std::uint8_t>;

// Every byte of the address equals fill, so small distinct fills give distinct tokens.
primitives::TokenAddress token(std::uint8_t fill) {
  primitives::TokenAddress address;
  address.bytes.fill(fill);
  return address;
}

// Entries are assigned in list order. The order matters because a Balance encodes in its stored
// order (see StoredOrderDecidesTheBalanceEncoding).
Balance balance(std::initializer_list<std::pair<std::uint8_t, std::string_view>> entries) {
  Balance out;
  for (const auto& [fill, value] : entries) out.assign(token(fill), amount(value));
  return out;
}

// The tree stores items by value and asks each for its leaf through value_word.
static_assert(smt::TreeValue<Item>);

// --- worked examples --------------------------------------------------------

TEST(LeafCodec, WorkedExamples) {
  // Amounts are scaled by one million: kind word 7, then 1 becomes 1000000 and 2.5 becomes
  // 2500000.
  const Stats stats{amount("1"), amount("2.5")};
  EXPECT_EQ(abi_encoded_value(stats), concat({w(7), w(1000000), w(2500000)}));
  EXPECT_EQ(to_hex(leaf_value(stats)),
            "0x728fe84a5345890ea24463d90d5626f55d877ff714c09dc96c4d64ba67728a7a");

  // A negative amount keeps its magnitude in the low bytes and sets byte 15 to 1. So -0.5 is
  // 500000 with that sign byte.
  Word negative_half = w(500000);
  negative_half[15] = 1;
  EXPECT_EQ(abi_encoded_value(Stats{amount("0"), amount("-0.5")}),
            concat({w(7), w(0), negative_half}));

  // A record with no fields encodes as its kind word alone, 12.
  EXPECT_EQ(abi_encoded_value(TradableProduct{}), concat({w(12)}));
  EXPECT_EQ(to_hex(leaf_value(as_item(TradableProduct{}))),
            "0xdf6966c971051c3d54ec59162606531493a51404a002842f56009d7e5cf4a8c7");

  // Specs has a dynamic text, so its encoding is: offset 32 to the tuple, kind word 9, offset 64
  // from the tuple start to the string, length 3, then "abc" left-aligned and zero-padded to one
  // word.
  Word abc{};
  abc[0] = 'a';
  abc[1] = 'b';
  abc[2] = 'c';
  EXPECT_EQ(abi_encoded_value(as_item(Specs{{"abc"}})), concat({w(32), w(9), w(64), w(3), abc}));

  // The default Item is Empty. It encodes to no bytes, and its leaf is the zero word rather than a
  // hash of empty input.
  EXPECT_TRUE(abi_encoded_value(Item{}).empty());
  EXPECT_TRUE(leaf_value(Item{}).is_zero());
}

TEST(LeafCodec, LeafIsKeccakOfTheEncodingForEveryRecordForm) {
  // The stack path and the heap path of the leaf give the same digest.
  const Specs long_text{{std::string(3000, 'x')}};
  // Both the bare Specs and the same record wrapped as an Item must hash the full 3000-character
  // encoding to the same digest.
  const Bytes bytes = abi_encoded_value(long_text);
  EXPECT_EQ(leaf_value(long_text), H256{keccak256(bytes)});
  EXPECT_EQ(leaf_value(as_item(long_text)), H256{keccak256(bytes)});
}

// --- round trips --------------------------------------------------------------

std::vector<Item> sample_items() {
  // The ordinals cover 0, 3 and the largest u64, so the map's value array round-trips at both ends
  // of the range.
  EpochMetadata epoch{amount("12.5"), {}};
  epoch.next_book_ordinals[symbol("ETHP")] = 3;
  epoch.next_book_ordinals[symbol("BTCP")] = ~std::uint64_t{0};
  epoch.next_book_ordinals[symbol("ETHFH")] = 0;
  // One balance holds a one-unit negative amount and the other is empty. This sample sits at index
  // 2, and RejectedInput reuses its bytes.
  accounting::Strategy strategy{accounting::parse_strategy_id("main").value(),
                                balance({{1, "5"}, {2, "-0.000001"}}), balance({}), 20, true};
  return {
      Item{},
      as_item(accounting::Trader{amount("1.5"), amount("-2"), {{1, 2, 3}}, true}),
      as_item(strategy),
      as_item(accounting::Strategy{}),
      as_item(accounting::Position{accounting::PositionSide::kShort, amount("3"), amount("99.25")}),
      as_item(BookOrder{OrderSide::kAsk, amount("1"), amount("100000000000000000000000"),
                        trader_address(0x42), {{1, 2, 3, 4}}, 7, 9}),
      as_item(accounting::Price{amount("100"), accounting::Ema{amount("-0.3")}, 1, 2}),
      as_item(accounting::Price{amount("100"), accounting::Average{amount("300"), 3}, 4, 5}),
      as_item(accounting::InsuranceFund{balance({{7, "1000"}})}),
      as_item(accounting::InsuranceFund{}),
      as_item(Stats{amount("0.000001"), amount("79228162514264337593543.950335")}),
      as_item(Signer{{primitives::Hash{{0xfe, 0xed}}}}),
      as_item(Specs{{"(SingleNamePerpetual :name \"ETHP\" :underlying \"ETH\")"}}),
      as_item(Specs{{std::string(200, 'y')}}),
      as_item(Specs{{""}}),
      as_item(accounting::InsuranceFundContribution{balance({{1, "0"}, {2, "3"}}), balance({{3, "1"}})}),
      as_item(epoch),
      as_item(EpochMetadata{}),
      as_item(TradableProduct{}),
  };
}

// Each sample is encoded, decoded under its own kind, compared with the original, and encoded
// again. The decoded item must reproduce the exact bytes.
TEST(LeafCodec, DecodeGivesBackEveryKind) {
  for (const Item& item : sample_items()) {
    SCOPED_TRACE(debug_form(item));
    const Bytes bytes = abi_encoded_value(item);
    const Result<Item> decoded = abi_decode_value_into_item(item_kind(item), bytes);
    ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
    EXPECT_EQ(*decoded, item);
    EXPECT_EQ(abi_encoded_value(*decoded), bytes);
  }
}

// The batch hook gives each item's leaf value, whatever the mix in a batch:
// Empty items, encodings of one length and of several, one too long for a
// row, batches of every size. Every window of the samples (and the samples
// again with a long specification text and repeated Traders) is one batch.
TEST(LeafCodec, ValueWordsOfABatchAreEachItemsLeafValue) {
  // The added long Specs and nine Traders differing only in their first amount give runs of
  // same-length encodings inside one window.
  std::vector<Item> items = sample_items();
  items.push_back(as_item(Specs{{std::string(3000, 'x')}}));
  for (int i = 0; i < 9; ++i)
    items.push_back(as_item(accounting::Trader{amount(std::to_string(i)), amount("1"), {}, false}));
  // Every contiguous window of every size from 1 to kKeccakBatch is tried, with first + size kept
  // within items.size().
  for (std::size_t size = 1; size <= kKeccakBatch; ++size) {
    for (std::size_t first = 0; first + size <= items.size(); ++first) {
      SCOPED_TRACE(::testing::Message() << size << " items from " << first);
      // The arrays are sized for a full batch, but only the first size entries are passed through
      // the spans.
      const Item* batch[kKeccakBatch];
      H256 words[kKeccakBatch];
      for (std::size_t k = 0; k < size; ++k) batch[k] = &items[first + k];
      value_words(std::span(batch, size), std::span(words, size));
      for (std::size_t k = 0; k < size; ++k) EXPECT_EQ(words[k], leaf_value(*batch[k])) << k;
    }
  }
}

// Price has two decode schemas, and index 0 is the Ema form. On Average bytes the Ema schema still
// parses, but item_from_token runs out of tokens. The full decode must therefore fall through to
// the second schema to return the Average price.
TEST(LeafCodec, AverageMarkPriceDecodesThroughTheSecondSchema) {
  const Item average = as_item(accounting::Price{amount("1"), accounting::Average{amount("2"), 3}, 4, 5});
  const Bytes bytes = abi_encoded_value(average);
  ASSERT_EQ(decode_schemas(ItemKind::kPrice).size(), 2u);
  const abi::ParamType& ema_schema = decode_schemas(ItemKind::kPrice)[0];
  // The Ema schema reads the bytes but the record does not convert.
  const Result<abi::TokenTree> tokens = abi::decode(ema_schema, bytes);
  ASSERT_TRUE(tokens.has_value());
  EXPECT_EQ(item_from_token(tokens->root()).error().message(), "No token left at this position");
  EXPECT_EQ(abi_decode_value_into_item(ItemKind::kPrice, bytes).value(), average);
}

// The two contributions hold the same entries inserted in opposite orders. They compare equal, but
// their Balance encodings differ. The epoch ordinal map, by contrast, encodes the same whatever
// the insertion order.
TEST(LeafCodec, StoredOrderDecidesTheBalanceEncoding) {
  const accounting::InsuranceFundContribution ab{balance({{1, "1"}, {2, "2"}}), {}};
  const accounting::InsuranceFundContribution ba{balance({{2, "2"}, {1, "1"}}), {}};
  EXPECT_EQ(ab, ba);
  EXPECT_NE(abi_encoded_value(ab), abi_encoded_value(ba));

  EpochMetadata forward, backward;
  for (std::string_view s : {"ETHP", "BTCP", "ETHFZ"}) forward.next_book_ordinals[symbol(s)] = s.size();
  for (std::string_view s : {"ETHFZ", "BTCP", "ETHP"}) backward.next_book_ordinals[symbol(s)] = s.size();
  EXPECT_EQ(abi_encoded_value(forward), abi_encoded_value(backward));
}

// --- lenient reading -------------------------------------------------------------

struct Lenient {
  std::string name;
  ItemKind kind;
  Bytes bytes;
  // The item the lenient reading must yield from bytes under the given kind.
  Item expected;
};

TEST(LeafCodec, LenientRules) {
  // The magnitude 1500000 reads as 1.5. The sign byte 2 and the stray byte 3 must both be ignored
  // for that to hold.
  Word marked = w(1500000);
  marked[15] = 2;  // only 1 means negative
  marked[3] = 9;   // bytes 0..14 are ignored
  Word wide = w(5);
  wide[0] = 1;  // a u64 keeps the low 64 bits
  // The string length is 2, and only the two text bytes follow, with no padding to a full word.
  Bytes unpadded = concat({w(32), w(9), w(64), w(2)});
  unpadded.insert(unpadded.end(), {'h', 'i'});
  Word referral{};
  referral.fill(0xee);  // an address keeps the last 20 bytes
  Word flag = w(7);      // a boolean is true only for a last byte of 1
  // Layout: kind word 1, two zero amounts, the referral word, then the flag word. The decoder
  // keeps the last 20 referral bytes, all 0xee, and reads flag 7 as false.
  Bytes trader_bytes = concat({w(1), w(0), w(0), referral, flag});

  // In "u64 low bits", side 1 is Ask, each amount word 1 is one scaled unit, 0.000001, and the
  // wide word keeps only 5. The last two cases show that the kind word in the bytes, not the
  // requested ItemKind, decides the variant: 0 yields Empty and 7 yields Stats.
  const std::vector<Lenient> cases = {
      {"sign byte 2 is positive", ItemKind::kStats, concat({w(7), marked, w(0)}),
       as_item(Stats{amount("1.5"), amount("0")})},
      {"u64 low bits", ItemKind::kBookOrder,
       concat({w(4), w(1), w(1), w(1), Word{}, Word{}, wide, w(6)}),
       as_item(BookOrder{OrderSide::kAsk, amount("0.000001"), amount("0.000001"), TraderAddress{},
                         {}, 5, 6})},
      {"string without padding", ItemKind::kSpecs, unpadded, as_item(Specs{{"hi"}})},
      {"trailing bytes ignored", ItemKind::kTradableProduct, concat({w(12), w(99)}),
       as_item(TradableProduct{})},
      {"kind word 0 is Empty", ItemKind::kStats, concat({w(0), w(1), w(2)}), Item{}},
      {"the kind word names the variant", ItemKind::kTrader,
       concat({w(7), w(1000000), w(2000000), w(0), w(0)}),
       as_item(Stats{amount("1"), amount("2")})},
      {"address and flag", ItemKind::kTrader, trader_bytes,
       as_item(accounting::Trader{amount("0"), amount("0"), {[] {
                                    primitives::EthAddress a;
                                    a.fill(0xee);
                                    return a;
                                  }()},
                                  false})},
  };
  // Each case is decoded under its own ItemKind, and any failure prints the decoder's message.
  for (const Lenient& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<Item> item = abi_decode_value_into_item(c.kind, c.bytes);
    ASSERT_TRUE(item.has_value()) << item.error().message();
    EXPECT_EQ(*item, c.expected) << debug_form(*item);
  }
}

// --- rejected input -----------------------------------------------------------------

struct Rejected {
  std::string name;
  ItemKind kind;
  Bytes bytes;
  std::string message;
};

TEST(LeafCodec, RejectedInput) {
  // This is the message returned when every schema tried for the kind fails.
  const std::string all_failed = "invalid abi representation: all schemas failed";
  // Setting byte 0 puts the value above 64 bits, which makes it unusable as an offset.
  Word high = w(0);
  high[0] = 1;
  // The word's last byte is 1, but a high byte is also set, and the decoder refuses that as a
  // boolean.
  Word bad_bool = w(1);
  bad_bool[0] = 1;
  Word one_letter{};  // the short text "a": no product kind letter
  one_letter[0] = 1;
  one_letter[1] = 'a';
  const Bytes strategy = abi_encoded_value(sample_items()[2]);
  Bytes huge_array = strategy;
  // The avail_collateral address[] length word: claim 2^32 elements.
  const std::size_t length_at = 32 * (1 + 2 + 5 + 2);
  std::fill_n(huge_array.begin() + length_at, 32, 0);
  // Words are big-endian, so byte 31 is 2^0 and byte 27 is 2^32. The zeroed word with byte 27 set
  // therefore claims 2^32 elements.
  huge_array[length_at + 27] = 1;
  // Shapes covered: one stray byte under the Empty kind, Stats needing three words but given zero
  // or two, kind 13, a Position side of 3, an offset of 4096, a string length of 33 with one word
  // after it, a huge array length, and a one-letter symbol text.
  const std::vector<Rejected> cases = {
      {"empty kind, one byte", ItemKind::kEmpty, Bytes(1, 0),
       "invalid abi representation: empty schema but non-empty value"},
      {"nothing", ItemKind::kStats, {}, all_failed},
      {"truncated", ItemKind::kStats, concat({w(7), w(1)}), all_failed},
      {"kind word 13", ItemKind::kStats, concat({w(13), w(1), w(2)}), all_failed},
      {"bad boolean word", ItemKind::kTrader, concat({w(1), w(0), w(0), w(0), bad_bool}), all_failed},
      {"side out of bounds", ItemKind::kPosition, concat({w(3), w(3), w(0), w(0)}), all_failed},
      {"offset past the end", ItemKind::kSpecs, concat({w(32), w(9), w(4096), w(0)}), all_failed},
      {"offset beyond 64 bits", ItemKind::kSpecs, concat({high, w(9), w(64), w(0)}), all_failed},
      {"string longer than the input", ItemKind::kSpecs, concat({w(32), w(9), w(64), w(33), w(0)}),
       all_failed},
      {"array longer than the input", ItemKind::kStrategy, huge_array, all_failed},
      {"bad symbol text", ItemKind::kEpochMetadata,
       concat({w(32), w(11), w(64), w(0), w(64), w(64), w(128), w(1), one_letter, w(1), w(4)}),
       all_failed},
  };
  // Every rejection here is a plain error of kind Other, not an exception.
  for (const Rejected& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<Item> r = abi_decode_value_into_item(c.kind, c.bytes);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind(), ErrorKind::kOther);
    EXPECT_EQ(r.error().message(), c.message);
  }
}

TEST(LeafCodec, EmptyKindAcceptsOnlyNothing) {
  // Zero bytes under the Empty kind decode to the default Item. One byte was rejected above.
  EXPECT_EQ(abi_decode_value_into_item(ItemKind::kEmpty, {}).value(), Item{});
}

TEST(LeafCodec, BrokenInvariantsEndTheCall) {
  // Byte 23 of a big-endian word is bit 64. Used as the Stats kind word or the Position side word,
  // it throws InternalError, while in-range bad values such as 13 or 3 return errors.
  Word huge = w(0);
  huge[23] = 1;  // 2^64
  EXPECT_THROW((void)abi_decode_value_into_item(ItemKind::kStats, concat({huge, w(0), w(0)})),
               InternalError);
  EXPECT_THROW((void)abi_decode_value_into_item(ItemKind::kPosition, concat({w(3), huge, w(0), w(0)})),
               InternalError);
  // A balance naming three distinct tokens.
  Word a{}, b{}, c{};
  a[31] = 1;
  b[31] = 2;
  c[31] = 3;
  // Words: offset 32, kind 6, offset 64 to the balance, array offsets 64 and 192, three addresses
  // a, b and c, then three amounts of 1. The decoder throws InternalError for this shape.
  const Bytes three = concat({w(32), w(6), w(64), w(64), w(192), w(3), a, b, c, w(3), w(1), w(1), w(1)});
  EXPECT_THROW((void)abi_decode_value_into_item(ItemKind::kInsuranceFund, three), InternalError);
}

// Conversion failures: the root is not a tuple, the tuple is empty, a tuple holds only kind 7 with
// no fields, and kind 9 is followed by a boolean where text is expected.
TEST(LeafCodec, TokenConversionMessages) {
  abi::TokenTree not_a_tuple;
  not_a_tuple.add_uint(std::uint64_t{1});
  EXPECT_EQ(item_from_token(not_a_tuple.root()).error().message(), "Not a tuple");
  abi::TokenTree empty;
  empty.open_tuple();
  empty.close();
  EXPECT_EQ(item_from_token(empty.root()).error().message(), "Empty token stream");
  abi::TokenTree alone;
  alone.open_tuple();
  alone.add_uint(std::uint64_t{7});
  alone.close();
  EXPECT_EQ(item_from_token(alone.root()).error().message(), "No token left at this position");
  abi::TokenTree specs;
  specs.open_tuple();
  specs.add_uint(std::uint64_t{9});
  specs.add_bool(true);
  specs.close();
  EXPECT_EQ(item_from_token(specs.root()).error().message(), "Invalid specs expression");
}

}  // namespace
}  // namespace zol::items

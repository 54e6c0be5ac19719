/*
 * Tests the 32-byte key encoding of each key type. Byte 0 is the kind discriminant, and the other
 * fields sit at fixed offsets with zeros after them. encode_key and decode_key<K> must round-trip
 * exactly, including bytes that decoding does not interpret. Decode failures return errors of kind
 * Other, or Parse when a symbol fails to unpack, and an all-zero symbol throws InternalError.
 * Specs and tradable product keys are handled as frames around a raw payload.
 */
#include "keys/key_codec.h"

#include <gtest/gtest.h>

#include "base/internal_error.h"
#include "keys/key_debug.h"
#include "support/test_values.h"

namespace zol::keys {
namespace {

using test_values::word_of;
using test_values::symbol;
using test_values::trader_address;

// Byte i is first + i, wrapping at 256. So make_hash25(100) runs from 100 to 124.
Bytes25 make_hash25(std::uint8_t first) {
  Bytes25 hash;
  for (std::size_t i = 0; i < hash.bytes.size(); ++i) hash.bytes[i] = std::uint8_t(first + i);
  return hash;
}

TEST(KeyCodec, WorkedExamples) {
  const TraderAddress trader = trader_address(0xaa);
  const H256 trader_key = encode_key(TraderKey{trader});
  // Layout: 01, then the 21-byte trader address (a zero byte followed by twenty 0xaa bytes), then
  // 10 zero bytes: 1 + 21 + 10 = 32.
  EXPECT_EQ(to_hex(trader_key), "0x0100" + std::string(40, 'a') + std::string(20, '0'));

  const StrategyKey strategy{trader, strategy_id_hash_of_name("main").value()};
  // Layout: 02, the 21-byte trader, the 4-byte strategy id hash, then 6 zero bytes.
  EXPECT_EQ(to_hex(encode_key(strategy)),
            "0x0200" + std::string(40, 'a') + "2576ebd1" + std::string(12, '0'));

  // Layout: 0b, the epoch id as 8 big-endian bytes, then 23 zero bytes.
  EXPECT_EQ(to_hex(encode_key(EpochMetadataKey{1})), "0x0b0000000000000001" + std::string(46, '0'));
}

TEST(KeyCodec, Layouts) {
  const TraderAddress trader = trader_address(0x11);
  const StrategyIdHash hash{{0xde, 0xad, 0xbe, 0xef}};
  const ProductSymbol future = symbol("ETHFH");

  // A position key is 3, then the 6 symbol bytes at 1..6, the 21 trader bytes at 7..27 and the 4
  // hash bytes at 28..31. It fills all 32 bytes.
  const H256 position = encode_key(PositionKey{trader, hash, future});
  EXPECT_EQ(position.bytes[0], 3);
  EXPECT_TRUE(std::equal(future.bytes.begin(), future.bytes.end(), position.bytes.begin() + 1));
  EXPECT_TRUE(std::equal(trader.bytes.begin(), trader.bytes.end(), position.bytes.begin() + 7));
  EXPECT_TRUE(std::equal(hash.bytes.begin(), hash.bytes.end(), position.bytes.begin() + 28));

  // The 25-byte order hash fills bytes 7..31, so make_hash25(100) places 100 at byte 7 and 124 at
  // byte 31.
  const H256 book = encode_key(BookOrderKey{future, make_hash25(100)});
  EXPECT_EQ(book.bytes[0], 4);
  EXPECT_EQ(book.bytes[7], 100);
  EXPECT_EQ(book.bytes[31], 124);
  EXPECT_EQ(encode_key(PriceKey{future, make_hash25(1)}).bytes[0], 5);

  // The fund key carries a fixed name in bytes 1..20 and zeros after it.
  const H256 fund = encode_key(InsuranceFundKey{});
  EXPECT_EQ(fund.bytes[0], 6);
  EXPECT_EQ(std::string(fund.bytes.begin() + 1, fund.bytes.begin() + 21), "OrganicInsuranceFund");
  EXPECT_TRUE(std::all_of(fund.bytes.begin() + 21, fund.bytes.end(), [](auto b) { return b == 0; }));

  EXPECT_EQ(encode_key(StatsKey{trader}).bytes[0], 7);
  EXPECT_EQ(encode_key(SignerKey{{trader}}).bytes[0], 8);
  EXPECT_EQ(encode_key(InsuranceFundContributionKey{{trader}}).bytes[0], 10);
  // The signer address occupies bytes 1..21, so its last byte 0x11 lands at byte 21.
  EXPECT_EQ(encode_key(SignerKey{{trader}}).bytes[21], 0x11);
  // The largest id fills bytes 1..8 with 0xff.
  EXPECT_EQ(to_hex(encode_key(EpochMetadataKey{UINT64_MAX})),
            "0x0b" + std::string(16, 'f') + std::string(46, '0'));
}

// Decoding back as the same type and re-encoding must give both an equal key and identical bytes.
template <class K>
void expect_round_trip(const K& key) {
  SCOPED_TRACE(debug_form(key));
  const H256 bytes = encode_key(key);
  auto decoded = decode_key<K>(bytes);
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
  EXPECT_EQ(*decoded, key);
  EXPECT_EQ(encode_key(*decoded), bytes);
}

TEST(KeyCodec, RoundTrips) {
  const TraderAddress trader = trader_address(0x42);
  const StrategyIdHash hash{{1, 2, 3, 4}};
  // The symbols vary in length and one contains a digit, to exercise symbol packing in the three
  // symbol-bearing keys.
  for (const char* text : {"ETHP", "BTCFZ", "FH", "E0TP"}) {
    expect_round_trip(PositionKey{trader, hash, symbol(text)});
    expect_round_trip(BookOrderKey{symbol(text), make_hash25(9)});
    expect_round_trip(PriceKey{symbol(text), make_hash25(200)});
  }
  expect_round_trip(TraderKey{trader});
  expect_round_trip(StrategyKey{trader, hash});
  expect_round_trip(InsuranceFundKey{});
  expect_round_trip(StatsKey{trader});
  expect_round_trip(SignerKey{{trader}});
  expect_round_trip(InsuranceFundContributionKey{{trader}});
  for (std::uint64_t id : {std::uint64_t{0}, std::uint64_t{7}, UINT64_MAX})
    expect_round_trip(EpochMetadataKey{id});
}

TEST(KeyCodec, BytesRoundTripIncludingUnusedSymbolBytes) {
  // Byte 5 of a symbol is not read by unpacking, but it is kept.
  const H256 raw = word_of({3, 0x85, 0x22, 0x08, 0x00, 0x00, 0x07, 0x00, 0x55});
  auto key = decode_key<PositionKey>(raw);
  ASSERT_TRUE(key.has_value()) << key.error().message();
  // Re-encoding must reproduce raw byte for byte, so the unread symbol byte survives the decode.
  EXPECT_EQ(encode_key(*key), raw);
}

// Returns "decoded" on success. Otherwise it returns the error message, after checking that the
// error kind is Parse or Other.
template <class K>
std::string decode_error(const H256& word) {
  auto r = decode_key<K>(word);
  if (r.has_value()) return "decoded";
  // Symbol unpacking failures keep their own kind (and prefix); every other
  // decoding failure is an `Other` error.
  if (r.error().kind() != ErrorKind::kParse) {
    EXPECT_EQ(r.error().kind(), ErrorKind::kOther);
  }
  return r.error().message();
}

TEST(KeyCodec, DecodingFailures) {
  const TraderAddress trader = trader_address(0xaa);
  H256 trader_tail = encode_key(TraderKey{trader});
  // Byte 31 lies past the trader address, so a nonzero value there violates the zero tail.
  trader_tail.bytes[31] = 1;
  H256 strategy_tail = encode_key(StrategyKey{trader, {{1, 2, 3, 4}}});
  // Strategy hash bytes end at 25, so byte 26 is the first tail byte.
  strategy_tail.bytes[26] = 1;
  H256 epoch_tail = encode_key(EpochMetadataKey{1});
  // The epoch id fills bytes 1..8, so byte 9 is the first tail byte.
  epoch_tail.bytes[9] = 1;
  const H256 stats = encode_key(StatsKey{trader});
  H256 stats_tail = stats;
  // The stats trader ends at byte 21, so byte 22 is tail.
  stats_tail.bytes[22] = 9;

  const std::string tail = "Expected only zeroes to remain after extracting the trader address";
  struct Case {
    std::string label;
    std::string actual;
    std::string expected;
  };
  // Trader, signer and contribution decoders report "Expected discriminant N". The others name the
  // key type. All-0xff symbol bytes fail to unpack, while 0x01 unpacks but fails when the product
  // kind is parsed.
  const Case cases[] = {
      {"trader from stats", decode_error<TraderKey>(stats), "Expected discriminant 1, got 7"},
      {"stats from trader", decode_error<StatsKey>(encode_key(TraderKey{trader})),
       "Expected a stats key, got 1"},
      {"trader tail", decode_error<TraderKey>(trader_tail), tail},
      {"signer from trader", decode_error<SignerKey>(encode_key(TraderKey{trader})),
       "Expected discriminant 8, got 1"},
      {"contribution tail",
       decode_error<InsuranceFundContributionKey>([] {
         H256 w = word_of({10});
         w.bytes[25] = 1;
         return w;
       }()),
       tail},
      {"contribution from zero", decode_error<InsuranceFundContributionKey>(H256{}),
       "Expected discriminant 10, got 0"},
      {"strategy kind", decode_error<StrategyKey>(stats), "Expected a strategy key, got 7"},
      {"strategy tail", decode_error<StrategyKey>(strategy_tail), tail},
      {"stats tail", decode_error<StatsKey>(stats_tail), tail},
      {"position kind", decode_error<PositionKey>(stats), "Expected a position key, got 7"},
      {"book order kind", decode_error<BookOrderKey>(stats), "Expected a book order key, got 7"},
      {"price kind", decode_error<PriceKey>(stats), "Expected a price key, got 7"},
      {"fund kind", decode_error<InsuranceFundKey>(stats), "Expected an insurance fund key, got 7"},
      {"epoch kind", decode_error<EpochMetadataKey>(stats), "Expected a EpochMetadata key, got 7"},
      {"epoch tail", decode_error<EpochMetadataKey>(epoch_tail),
       "Expected only zeroes to remain after extracting the epoch ID"},
      {"position symbol codes", decode_error<PositionKey>(word_of({3, 0xff, 0xff, 0xff, 0xff})),
       "Illegal characters packed in [255, 255, 255, 255] charset=0ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"price symbol kind", decode_error<PriceKey>(word_of({5, 0x01})),
       "Error parsing string into struct: Unknown product kind 65"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.actual, c.expected);
  }
}

// Byte 22 is the first strategy hash byte, not tail, so the key decodes with that byte kept as
// 0x80.
TEST(KeyCodec, StrategyHashBytesAreNotPartOfTheTail) {
  H256 word = encode_key(StrategyKey{trader_address(1), {}});
  word.bytes[22] = 0x80;
  EXPECT_EQ(decode_key<StrategyKey>(word).value().strategy_id_hash.bytes[0], 0x80);
}

// Only byte 0 is checked. Any later bytes decode to the one fund key, and they are not kept.
TEST(KeyCodec, AnyBytesAfterSixAreTheInsuranceFund) {
  H256 word;
  word.bytes.fill(0xEE);
  word.bytes[0] = 6;
  EXPECT_EQ(decode_key<InsuranceFundKey>(word).value(), InsuranceFundKey{});
}

// The decoders check only that the symbol bytes unpack, so they accept
// symbols whose text does not parse again; the key round-trips, and reading
// the symbol's product is the internal failure.
TEST(KeyCodec, SymbolsThatUnpackButDoNotParseDecode) {
  struct Case {
    std::string label;
    std::array<std::uint8_t, 6> symbol;
  };
  const Case cases[] = {
      {"the kind code alone", {0x10, 0, 0, 0, 0, 0}},               // "P"
      {"six codes", {0x41, 0x0c, 0x52, 0x20, 0, 0}},                // "ABCDEP"
      {"quarter byte 0x80", {0x85, 0x22, 0x03, 0x00, 0x80, 0x00}},  // "ETHF" + U+0080
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Decoding succeeds, and re-encoding restores the kind and all six symbol bytes. Asking the
    // symbol whether it is a perpetual or a future throws InternalError.
    const auto check = [&c](auto decoded, std::uint8_t kind) {
      ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
      const H256 word = encode_key(*decoded);
      EXPECT_EQ(word.bytes[0], kind);
      EXPECT_TRUE(std::equal(c.symbol.begin(), c.symbol.end(), word.bytes.begin() + 1));
      EXPECT_THROW((void)primitives::is_perpetual(decoded->symbol), InternalError);
      EXPECT_THROW((void)primitives::is_future(decoded->symbol), InternalError);
    };
    // Builds a word with the kind at byte 0, the symbol at bytes 1..6 and zeros elsewhere.
    const auto with_kind = [&c](std::uint8_t kind) {
      H256 word;
      word.bytes[0] = kind;
      std::copy(c.symbol.begin(), c.symbol.end(), word.bytes.begin() + 1);
      return word;
    };
    check(decode_key<PositionKey>(with_kind(3)), 3);
    check(decode_key<BookOrderKey>(with_kind(4)), 4);
    check(decode_key<PriceKey>(with_kind(5)), 5);
  }
}

TEST(KeyCodec, EmptySymbolBytesAreABrokenInvariant) {
  // word_of({4}) leaves all six symbol bytes zero, and decoding throws instead of returning an
  // error.
  EXPECT_THROW((void)decode_key<BookOrderKey>(word_of({4})), InternalError);
}

TEST(KeyFrames, SpecsKey) {
  const std::array<std::uint8_t, 3> payload{7, 8, 9};
  const H256 key = encode_specs_key_frame(payload);
  // Layout: 09, chain byte 00, then the payload from byte 2, zero-padded.
  EXPECT_EQ(to_hex(key), "0x0900070809" + std::string(54, '0'));
  auto back = check_specs_key_frame(key);
  ASSERT_TRUE(back.has_value());
  // The checked frame gives back the 30 bytes after the chain byte. A short payload therefore
  // reads as zeros at index 29.
  EXPECT_EQ((*back)[0], 7);
  EXPECT_EQ((*back)[29], 0);

  H256 wrong_chain = key;
  wrong_chain.bytes[1] = 1;
  EXPECT_EQ(check_specs_key_frame(wrong_chain).error().message(),
            "Expected the Ethereum chain discriminant, got 1");
  EXPECT_EQ(check_specs_key_frame(word_of({12})).error().message(), "Expected a specs key, got 12");

  std::array<std::uint8_t, 40> long_payload;
  long_payload.fill(0x33);
  const H256 cut = encode_specs_key_frame(long_payload);
  // Only 30 payload bytes fit after the two header bytes, so a 40-byte payload is cut after its
  // first 30.
  EXPECT_EQ(cut.bytes[31], 0x33);  // excess payload is dropped
}

TEST(KeyFrames, TradableProductKey) {
  std::array<std::uint8_t, 31> payload;
  payload.fill(0x44);
  // This frame has no chain byte. Kind 12 is followed directly by a 31-byte payload, and the check
  // returns those 31 bytes.
  const H256 key = encode_tradable_product_key_frame(payload);
  EXPECT_EQ(key.bytes[0], 12);
  EXPECT_EQ(check_tradable_product_key_frame(key).value(), payload);
  EXPECT_EQ(check_tradable_product_key_frame(word_of({9})).error().message(),
            "Expected a tradable product key, got 9");
  const H256 short_key = encode_tradable_product_key_frame(std::array<std::uint8_t, 2>{1, 2});
  EXPECT_EQ(to_hex(short_key), "0x0c0102" + std::string(58, '0'));
}

}  // namespace
}  // namespace zol::keys

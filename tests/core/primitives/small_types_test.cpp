/*
 * Checks the small value types and the ABI decoding rules: order side names and numeric
 * discriminants, debug and name strings, reading 32-byte words as u64, and building byte values
 * and product symbols from ABI tokens. An out-of-range discriminant that fits in u64 is an
 * ordinary error, while a word too large for u64 throws InternalError.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/internal_error.h"
#include "primitives/abi_rules.h"
#include "primitives/order_side.h"
#include "primitives/stamped_time_value.h"
#include "primitives/token_symbol.h"

namespace zol::primitives {
namespace {

TEST(OrderSide, ParsesExactNames) {
  EXPECT_EQ(parse_order_side("Bid").value(), OrderSide::kBid);
  EXPECT_EQ(parse_order_side("Ask").value(), OrderSide::kAsk);
  // Names must match exactly: other letter case, an empty name and a trailing space all fail, and
  // the message repeats the input.
  for (const char* name : {"bid", "ASK", "", "Bid "}) {
    SCOPED_TRACE(name);
    auto r = parse_order_side(name);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(),
              std::string("Error parsing string into struct: Invalid order side: ") + name);
  }
  EXPECT_EQ(order_side_name(OrderSide::kAsk), "Ask");
}

TEST(SmallTypes, DebugForms) {
  EXPECT_EQ(debug_form(StampedTimeValue{7, -3}), "StampedTimeValue { value: 7, timestamp: -3 }");
  // The extremes print in full decimal, with value unsigned and timestamp signed, both 64-bit.
  EXPECT_EQ(debug_form(StampedTimeValue{UINT64_MAX, INT64_MIN}),
            "StampedTimeValue { value: 18446744073709551615, timestamp: -9223372036854775808 }");
  EXPECT_EQ(token_symbol_name(TokenSymbol::kUsdc), "USDC");
  EXPECT_EQ(token_symbol_name(TokenSymbol::kZol), "ZOL");
}

// Writes value big-endian into the last 8 bytes of a zeroed 32-byte word, as an ABI uint is
// encoded; for example, 1 sets only byte 31.
std::array<std::uint8_t, 32> word_of(std::uint64_t value) {
  std::array<std::uint8_t, 32> word{};
  for (int i = 0; i < 8; ++i) word[31 - i] = std::uint8_t(value >> (8 * i));
  return word;
}

TEST(AbiRules, OrderSideFromWord) {
  EXPECT_EQ(abi::order_side_from_uint(word_of(0)).value(), OrderSide::kBid);
  EXPECT_EQ(abi::order_side_from_uint(word_of(1)).value(), OrderSide::kAsk);
  // Any discriminant above 1 that still fits in u64 is a returned error.
  EXPECT_EQ(abi::order_side_from_uint(word_of(2)).error().message(), "Discriminant out of bounds");
  EXPECT_EQ(abi::order_side_from_uint(word_of(UINT64_MAX)).error().message(),
            "Discriminant out of bounds");
  auto too_big = word_of(0);
  // Byte 23 is the lowest of the 24 high bytes, so a 1 there makes 2^64, which throws during the
  // u64 conversion instead of failing the discriminant check.
  too_big[23] = 1;  // 2^64
  try {
    (void)abi::order_side_from_uint(too_big);
    ADD_FAILURE() << "no throw";
  } catch (const InternalError& e) {
    EXPECT_EQ(std::string(e.what()), "Integer overflow when casting to u64");
  }
}

// A word is a u64 when its 24 high bytes are zero; its low 8 read big-endian.
TEST(AbiRules, WordsToU64) {
  for (const std::uint64_t value : {std::uint64_t{0}, std::uint64_t{0x0102030405060708},
                                    std::uint64_t{0x80}, UINT64_MAX}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(abi::uint_word_to_u64(word_of(value)), value);
  }
  // Each high byte is tested alone on top of UINT64_MAX, so a nonzero value in any one of them
  // must throw.
  for (std::size_t high_byte = 0; high_byte < 24; ++high_byte) {
    SCOPED_TRACE(high_byte);
    auto word = word_of(UINT64_MAX);
    word[high_byte] = 0x01;
    EXPECT_THROW((void)abi::uint_word_to_u64(word), InternalError);
  }
}

TEST(AbiRules, ByteValuesFromTokens) {
  const std::array<std::uint8_t, 21> raw21{0, 1, 2};
  // Exactly 21 input bytes are copied through unchanged, while a 32-byte token fails with the
  // length message.
  EXPECT_EQ(abi::bytes21_from_fixed_bytes(raw21).value().bytes, raw21);
  const std::array<std::uint8_t, 32> raw32{};
  EXPECT_EQ(abi::bytes21_from_fixed_bytes(raw32).error().message(), "Expected exactly 21 bytes");
  EXPECT_EQ(abi::expected_address_error("Bool(true)").message(), "Expected `Address`, got Bool(true)");

  // A word holding a symbol's short text decodes to the same symbol as parsing the text directly.
  EXPECT_EQ(abi::product_symbol_from_word(short_text_from("ETHFH").value()).value(),
            parse_product_symbol("ETHFH").value());
  EXPECT_EQ(abi::product_symbol_from_word(short_text_from("eth").value()).error().message(),
            "Error parsing string into struct: Expected a character representing the product type");
}

// A symbol word is read as its short text: the length byte capped at 31, and
// bytes that are not UTF-8 read as U+FFFD before the text is parsed.
TEST(AbiRules, SymbolWordsReadAsLossyShortText) {
  struct Case {
    std::vector<std::uint8_t> word_start;  // the rest of the word is zero
    std::string result;  // the symbol's text, or the error message
  };
  const std::string too_long =
      "Error parsing string into struct: Expected up to 4 ASCII characters for underlying "
      "symbol; got ";
  // With {4,'E','T',0xff,'P'}, the 0xff reads as U+FFFD and the P is taken as the product, leaving
  // an underlying of five UTF-8 bytes, which is too long; a length of 200 reads 31 bytes, and the
  // zeros after the P do not change the result.
  const Case cases[] = {
      {{4, 'E', 'T', 'H', 'P', 'Z'}, "ETHP"},  // bytes past the length are not read
      {{5, 'E', 'T', 'H', 'F', 'H'}, "ETHFH"},
      {{4, 'E', 'T', 0xff, 'P'}, too_long + "Ok(\"ET\xef\xbf\xbd\")"},
      {{5, 'E', 'T', 'H', 'F', 0xc3}, "Error parsing string into struct: Expected a utf8 string"},
      {{200, 'E', 'T', 'H', 'P'}, "ETHP"},  // 31 bytes: zeros after the P
      {{200, 'E', 'T', 0x80, 'P'}, too_long + "Ok(\"ET\xef\xbf\xbd\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    Bytes32 word;
    std::copy(c.word_start.begin(), c.word_start.end(), word.bytes.begin());
    const Result<ProductSymbol> symbol = abi::product_symbol_from_word(word);
    // One column holds either the symbol's text or the error message, so successes and failures
    // share the same table.
    EXPECT_EQ(symbol ? product_symbol_text(*symbol) : symbol.error().message(), c.result);
  }
}

}  // namespace
}  // namespace zol::primitives

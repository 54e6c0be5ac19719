/*
 * Checks the fixed-length byte value types: their hex text and debug forms, that parsing the text
 * form gives back the same value, the error messages for malformed text, and the internal error
 * thrown when a library slice has the wrong length. It also checks that ordering is byte-wise. It
 * covers the 32-byte short text word, which holds a length byte and then up to 31 UTF-8 bytes and
 * is read back leniently. Each table-driven test loops over its cases under SCOPED_TRACE, so a
 * failure names the case.
 */
#include "primitives/byte_values.h"

#include <gtest/gtest.h>

#include "base/internal_error.h"
#include "primitives/short_text.h"

namespace zol::primitives {
namespace {

// Byte i holds i, so every position differs and any shifted or dropped byte shows in hex or list
// output; callers use N of at most 65, well below the 256 where values would wrap.
template <std::size_t N>
std::array<std::uint8_t, N> counting_bytes() {
  std::array<std::uint8_t, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = std::uint8_t(i);
  return out;
}

TEST(ByteValues, TextAndDebugForms) {
  // The expected text shows the 20-byte address gaining a leading zero byte: 00, ab, 36 zeros for
  // the 18 middle bytes, then cd, which makes 42 digits for 21 bytes.
  const Bytes21 trader = trader_address_from_eth(EthAddress{0xAB, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0xCD});
  const std::string text = "0x00ab" + std::string(36, '0') + "cd";
  EXPECT_EQ(to_text(trader), text);
  EXPECT_EQ(debug_form(trader), "TraderAddress(\"" + text + "\")");

  const Bytes25 order{counting_bytes<25>()};
  EXPECT_EQ(to_text(order), "0x000102030405060708090a0b0c0d0e0f101112131415161718");
  // Unlike the other types here, Bytes25's debug form lists the bytes in decimal instead of
  // repeating the hex text.
  EXPECT_EQ(debug_form(order),
            "Bytes25([0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, "
            "21, 22, 23, 24])");

  Hash hash;
  hash.bytes[0] = 0xFF;
  // Hash and TokenAddress debug forms wrap bare hex, while trader and signature debug forms quote
  // it; 0xff and 62 zeros make 32 bytes.
  EXPECT_EQ(debug_form(hash), "Hash(0xff" + std::string(62, '0') + ")");

  TokenAddress token;
  token.bytes[19] = 0x0A;
  EXPECT_EQ(debug_form(token), "TokenAddress(0x" + std::string(38, '0') + "0a)");

  Signature signature;
  // Only the last of the 65 bytes is set, so 1b follows 128 zeros.
  signature.bytes[64] = 0x1b;
  EXPECT_EQ(debug_form(signature), "Signature(\"0x" + std::string(128, '0') + "1b\")");
}

TEST(ByteValues, ParsingRoundTripsTheTextForm) {
  const Bytes21 trader{counting_bytes<21>()};
  EXPECT_EQ(parse_bytes21(to_text(trader)).value(), trader);
  const Bytes25 order{counting_bytes<25>()};
  EXPECT_EQ(parse_bytes25(to_text(order)).value(), order);
  const Hash hash{counting_bytes<32>()};
  EXPECT_EQ(parse_hash(to_text(hash)).value(), hash);
  const TokenAddress token{counting_bytes<20>()};
  EXPECT_EQ(parse_token_address(to_text(token)).value(), token);
  const Signature signature{counting_bytes<65>()};
  EXPECT_EQ(parse_signature(to_text(signature)).value(), signature);
}

TEST(ByteValues, ParseFailures) {
  struct Case {
    std::string label;
    Error error;
    std::string message;
  };
  const std::string hex20(40, '1');
  // Bytes21, Bytes25 and signature texts give the lenient reader's messages (byte count after
  // decoding, bad digit by index), while hash and token texts give the strict reader's (input
  // length, then character and position).
  const Case cases[] = {
      {"bytes21 short", parse_bytes21("0x" + hex20).error(), "Expected exactly 21 bytes"},
      {"bytes21 bad digit", parse_bytes21("0xzz").error(),
       "Error parsing string into struct: InvalidHexCharacter { c: 'z', index: 0 }"},
      {"bytes25 long", parse_bytes25(std::string(52, '0')).error(), "Expected exactly 25 bytes"},
      {"hash 63", parse_hash(std::string(63, 'a')).error(), "Invalid input length"},
      {"hash g", parse_hash("0x" + std::string(5, 'a') + "g" + std::string(58, 'a')).error(),
       "Invalid character 'g' at position 5"},
      {"token 41", parse_token_address(hex20 + "1").error(), "Invalid input length"},
      {"signature odd", parse_signature("abc").error(),
       "Error parsing string into struct: OddLength"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.error.message(), c.message);
  }
}

TEST(ByteValues, WrongLengthsInsideTheLibraryAreInternalErrors) {
  // Thirty-one zero bytes are the wrong length for all three converters, which must throw
  // InternalError instead of returning an error value.
  const std::array<std::uint8_t, 31> raw{};
  struct Case {
    std::string expected;
    void (*call)(std::span<const std::uint8_t>);
  };
  const Case cases[] = {
      {"Expected exactly 32 bytes", [](auto r) { (void)hash_from_slice(r); }},
      {"Expected exactly 25 bytes", [](auto r) { (void)bytes25_from_slice(r); }},
      {"Expected exactly 65 bytes", [](auto r) { (void)signature_from_slice(r); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    try {
      c.call(raw);
      // Reached only if the call returned, which would mean a wrong length was accepted.
      ADD_FAILURE() << "no throw";
    } catch (const InternalError& e) {
      EXPECT_EQ(std::string(e.what()), c.expected);
    }
  }
  try {
    (void)parse_signature("0x" + std::string(128, '0'));
    ADD_FAILURE() << "no throw";
  } catch (const InternalError& e) {
    EXPECT_EQ(std::string(e.what()), "Expected exactly 65 bytes");
  }
}

TEST(ByteValues, OrderIsByteWiseFromTheFirstByte) {
  Bytes21 low, high;
  low.bytes[20] = 0xFF;
  high.bytes[0] = 0x01;
  // low's 0xFF is in its last byte, and high's first byte is larger, so comparison from byte 0
  // puts low first.
  EXPECT_LT(low, high);
}

TEST(ShortText, BuildsAndReads) {
  const Bytes32 main = short_text_from("main").value();
  // The layout is the byte length 4, the four UTF-8 bytes, then zeros up to byte 31.
  EXPECT_EQ(main.bytes[0], 4);
  EXPECT_EQ(std::string(main.bytes.begin() + 1, main.bytes.begin() + 5), "main");
  EXPECT_TRUE(std::all_of(main.bytes.begin() + 5, main.bytes.end(), [](auto b) { return b == 0; }));
  EXPECT_EQ(short_text_of(main), "main");

  const std::string longest(31, 'x');
  EXPECT_EQ(short_text_of(short_text_from(longest).value()), longest);
  // 32 bytes do not fit next to the length byte; 31 is the limit.
  auto too_long = short_text_from(std::string(32, 'x'));
  ASSERT_FALSE(too_long.has_value());
  EXPECT_EQ(too_long.error().kind(), ErrorKind::kOther);
  EXPECT_EQ(too_long.error().message(), "Bytes32 has 31 utf8 bytes prefixed with 1 length byte");
  // Multi-byte characters count by bytes: 16 two-byte characters are 32 bytes.
  std::string accents;
  for (int i = 0; i < 16; ++i) accents += "\xc3\xa9";
  EXPECT_FALSE(short_text_from(accents).has_value());
}

TEST(ShortText, ReadingIsLenient) {
  struct Case {
    std::string label;
    std::vector<std::uint8_t> stored;  // bytes 0.. of the word
    std::string text;
  };
  // Reading never fails: a length above 31 reads 31 bytes, including stored zeros, and invalid
  // UTF-8 becomes replacement characters.
  const Case cases[] = {
      {"length above 31 is capped", {200, 'a', 'b'}, std::string("ab") + std::string(29, '\0')},
      {"lone continuation byte", {3, 'a', 0x80, 'b'}, "a\xEF\xBF\xBD" "b"},
      {"truncated sequence is one replacement", {3, 0xE2, 0x82, 'x'}, "\xEF\xBF\xBD" "x"},
      {"surrogate bytes", {3, 0xED, 0xA0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"zero length", {0, 'a'}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes32 word;
    // Only the listed leading bytes are set; the expected texts assume the rest of the word is
    // zero.
    std::copy(c.stored.begin(), c.stored.end(), word.bytes.begin());
    EXPECT_EQ(short_text_of(word), c.text);
  }
}

TEST(ShortText, FromTokenAddressIsRightAligned) {
  TokenAddress token;
  token.bytes.fill(0xEE);
  const Bytes32 word = bytes32_from_token_address(token);
  // The 20 token bytes fill positions 12 to 31, and the first 12 stay zero.
  for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(word.bytes[i], i < 12 ? 0 : 0xEE) << i;
}

}  // namespace
}  // namespace zol::primitives

/*
 * Checks two hex decoders with different rules. from_hex removes every "0x" in one pass, checks
 * for even length before it looks at the digits, and reports parse-kind errors that name the
 * character and its index. from_hex_exact adds a byte-count check after decoding. The strict
 * reader behind parse_address_hex and parse_word_hex accepts one optional prefix, checks the digit
 * count first, and reports other-kind errors that give a position.
 */
#include "primitives/hex_reader.h"

#include <gtest/gtest.h>

#include "primitives/strict_hex.h"

namespace zol::primitives {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(FromHex, AcceptsEitherCaseAndDropsEveryZeroX) {
  struct Case {
    std::string text;
    Bytes bytes;
  };
  const Case cases[] = {
      {"", {}},
      {"0x", {}},
      {"0xAbCd", {0xab, 0xcd}},
      {"ab0xcd", {0xab, 0xcd}},      // "0x" removed in the middle too
      {"0x0x01", {0x01}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = from_hex(c.text);
    ASSERT_TRUE(r.has_value()) << r.error().message();
    EXPECT_EQ(*r, c.bytes);
  }
  // Removing the inner "0x" of "00xx" leaves "0x", which is not removed again
  // and fails on the "x".
  auto r = from_hex("00xx");
  ASSERT_FALSE(r.has_value());
  // Index 1 counts in the text left after removal, "0x", not in the input.
  EXPECT_EQ(r.error().message(),
            "Error parsing string into struct: InvalidHexCharacter { c: 'x', index: 1 }");
}

TEST(FromHex, Failures) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"abc", "OddLength"},
      {"0xabc", "OddLength"},
      {"zz1", "OddLength"},  // length is checked before the digits
      {"0g", "InvalidHexCharacter { c: 'g', index: 1 }"},
      {"0x00g0", "InvalidHexCharacter { c: 'g', index: 2 }"},
      {"g0", "InvalidHexCharacter { c: 'g', index: 0 }"},
      {"'0", "InvalidHexCharacter { c: '\\'', index: 0 }"},
      {"\n0", "InvalidHexCharacter { c: '\\n', index: 0 }"},
      {std::string("\x01", 1) + "0", "InvalidHexCharacter { c: '\\u{1}', index: 0 }"},
      // A non-ASCII byte is shown as the code point of the byte.
      {"\xc3\xa9", "InvalidHexCharacter { c: '\xc3\x83', index: 0 }"},
      {"\xad" "0", "InvalidHexCharacter { c: '\\u{ad}', index: 0 }"},
      {"\xa0" "0", "InvalidHexCharacter { c: '\\u{a0}', index: 0 }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = from_hex(c.text);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind(), ErrorKind::kParse);
    EXPECT_EQ(r.error().message(), "Error parsing string into struct: " + c.message);
  }
}

TEST(FromHexExact, LengthIsCheckedAfterTheDigits) {
  EXPECT_EQ(from_hex_exact<2>("0x0102").value(), (std::array<std::uint8_t, 2>{1, 2}));
  // Decoding comes first, so a bad digit or an odd length is reported instead of a wrong count:
  // 0x010203040g is also only five bytes but fails on the g.
  auto short_text = from_hex_exact<4>("0x0102");
  ASSERT_FALSE(short_text.has_value());
  EXPECT_EQ(short_text.error().kind(), ErrorKind::kOther);
  EXPECT_EQ(short_text.error().message(), "Expected exactly 4 bytes");
  EXPECT_EQ(from_hex_exact<4>("0x010203040g").error().message(),
            "Error parsing string into struct: InvalidHexCharacter { c: 'g', index: 9 }");
  EXPECT_EQ(from_hex_exact<1>("123").error().message(), "Error parsing string into struct: OddLength");
}

TEST(StrictHex, AcceptedForms) {
  const std::string digits = "00112233445566778899aabbccddeeff00112233";
  std::array<std::uint8_t, 20> expected{};
  // (i % 16) * 0x11 gives 0x00, 0x11 through 0xff, then 0x00 to 0x33 for bytes 16 to 19, matching
  // the digit pairs.
  for (std::size_t i = 0; i < 20; ++i) expected[i] = std::uint8_t((i % 16) * 0x11);
  EXPECT_EQ(parse_address_hex(digits).value(), expected);
  EXPECT_EQ(parse_address_hex("0x" + digits).value(), expected);
  std::string upper = digits;
  for (char& c : upper) c = char(std::toupper(c));
  // Upper-case digits decode to the same bytes as lower-case ones.
  EXPECT_EQ(parse_address_hex("0x" + upper).value(), expected);
}

TEST(StrictHex, Failures) {
  const std::string d64(64, 'a');
  struct Case {
    std::string text;
    std::string message;
  };
  // parse_word_hex wants 64 digits after an optional prefix and checks the length in bytes before
  // any character, so an odd text containing g reports length and the trailing gg is never read; a
  // second 0x fails at position 1, counted after the first prefix.
  const Case cases[] = {
      {d64.substr(1), "Invalid input length"},                 // 63 digits
      {"0x" + d64.substr(1), "Invalid input length"},
      {d64.substr(2), "Invalid input length"},                 // 62 digits
      {d64 + "00", "Invalid input length"},                    // 66 digits
      {"0x0x" + d64.substr(2), "Invalid character 'x' at position 1"},  // one prefix only
      {d64.substr(0, 10) + "g" + d64.substr(11), "Invalid character 'g' at position 10"},
      {"0x" + d64.substr(0, 9) + "g" + d64.substr(10), "Invalid character 'g' at position 9"},
      {d64.substr(0, 62) + "\xc3\xa9", "Invalid character '\xc3\xa9' at position 62"},
      {d64.substr(0, 62) + "g", "Invalid input length"},       // odd: length first
      {d64.substr(0, 10) + "g" + d64.substr(0, 51), "Invalid character 'g' at position 10"},
      {d64 + "gg", "Invalid input length"},                    // extra text is not examined
      {"", "Invalid input length"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = parse_word_hex(c.text);
    ASSERT_FALSE(r.has_value());
    // Every strict failure is kOther, unlike from_hex, which reports kParse.
    EXPECT_EQ(r.error().kind(), ErrorKind::kOther);
    EXPECT_EQ(r.error().message(), c.message);
  }
}

}  // namespace
}  // namespace zol::primitives

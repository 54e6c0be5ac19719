#include "primitives/product_symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/internal_error.h"
#include "primitives/underlying_symbol.h"

namespace zol::primitives {
namespace {

using Packed = std::array<std::uint8_t, 6>;

TEST(ProductSymbol, WorkedPackingExamples) {
  struct Case {
    std::string text;
    Packed packed;
  };
  const Case cases[] = {
      {"ETHP", {0x85, 0x22, 0x08, 0x00, 0x00, 0x00}},
      {"BTCP", {0x82, 0x0e, 0x08, 0x00, 0x00, 0x00}},
      {"ETHFH", {0x85, 0x22, 0x03, 0x00, 0x48, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ProductSymbol symbol = parse_product_symbol(c.text).value();
    EXPECT_EQ(symbol.bytes, c.packed);
    EXPECT_EQ(unpack_product_symbol(symbol).value(), c.text);
  }
}

TEST(ProductSymbol, AcceptedTexts) {
  struct Case {
    std::string input;
    std::string text;  // after unpacking
    bool perpetual;
  };
  const Case cases[] = {
      {"ETHP", "ETHP", true},
      {"ETHPX", "ETHP", true},       // characters after P are ignored
      {"ETHFHX", "ETHFH", false},    // and after the quarter letter
      {"ETHFQ", "ETHFQ", false},     // the quarter letter is not validated
      {"FH", "FH", false},           // empty underlying
      {"E0TP", "ETP", true},         // "0" packs to code 0 and is lost
      {"AB P", "ABP", true},         // trailing whitespace of the underlying is dropped
      {"ETH\tP", "ETHP", true},
      {"ZZZZFZ", "ZZZZFZ", false},   // largest code in every position
      {"XPFFH", "XPFFH", false},     // the last F or P decides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    auto symbol = parse_product_symbol(c.input);
    ASSERT_TRUE(symbol.has_value()) << symbol.error().message();
    EXPECT_EQ(product_symbol_text(*symbol), c.text);
    EXPECT_EQ(is_perpetual(*symbol), c.perpetual);
    EXPECT_EQ(is_future(*symbol), !c.perpetual);
    EXPECT_EQ(debug_form(*symbol), "ProductSymbol(\"" + c.text + "\")");
    EXPECT_EQ(symbol->bytes[5], 0);
  }
}

TEST(ProductSymbol, RejectedTexts) {
  struct Case {
    std::string input;
    ErrorKind kind;
    std::string message;
  };
  const std::string charset = " charset=0ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const Case cases[] = {
      {"ethp", ErrorKind::kParse,
       "Error parsing string into struct: Expected a character representing the product type"},
      {"P", ErrorKind::kParse,
       "Error parsing string into struct: Expected at least 2 characters for product symbol"},
      {"", ErrorKind::kParse,
       "Error parsing string into struct: Expected at least 2 characters for product symbol"},
      {"ETHF", ErrorKind::kParse,
       "Error parsing string into struct: Expected more characters to represent days until "
       "expiry, got Ok(\"F\")"},
      {"ETHUSP", ErrorKind::kParse,
       "Error parsing string into struct: Expected up to 4 ASCII characters for underlying "
       "symbol; got Ok(\"ETHUS\")"},
      {"ethP", ErrorKind::kConversion, "Conversion error: Illegal character in 101" + charset},
      {" ETHP", ErrorKind::kConversion, "Conversion error: Illegal character in 32" + charset},
      {"E\xc3\xa9P", ErrorKind::kConversion, "Conversion error: Illegal character in 195" + charset},
      {"ETHF\xc3\xa9", ErrorKind::kParse, "Error parsing string into struct: Expected a utf8 string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    auto symbol = parse_product_symbol(c.input);
    ASSERT_FALSE(symbol.has_value());
    EXPECT_EQ(symbol.error().kind(), c.kind);
    EXPECT_EQ(symbol.error().message(), c.message);
  }
}

// Parsing packs well-formed texts in one pass; every text, accepted or not,
// must come out as parsing into parts and packing them does.
TEST(ProductSymbol, ParsingAgreesWithPackingTheParsedParts) {
  const std::string alphabet[] = {"A", "0", "F", "P", "H", " ", "\t", "a", "\xc3\xa9", "\x7f"};
  std::vector<std::string> texts = {""};
  for (std::size_t length = 1, begin = 0; length <= 5; ++length) {
    const std::size_t end = texts.size();
    for (std::size_t i = begin; i < end; ++i)
      for (const std::string& piece : alphabet) texts.push_back(texts[i] + piece);
    begin = end;
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const Result<ProductSymbol> symbol = parse_product_symbol(text);
    const Result<ProductSymbolParts> parts = parse_product_symbol_parts(text);
    ASSERT_EQ(symbol.has_value(), parts.has_value());
    if (parts) {
      EXPECT_EQ(symbol->bytes, pack_product_symbol(*parts).bytes);
    } else {
      EXPECT_EQ(symbol.error().kind(), parts.error().kind());
      EXPECT_EQ(symbol.error().message(), parts.error().message());
    }
  }
}

TEST(ProductSymbol, UnpackingFailures) {
  struct Case {
    std::string label;
    Packed packed;
    std::string message;
  };
  const Case cases[] = {
      {"code 31", {0xff, 0xff, 0xff, 0xff, 0, 0},
       "Illegal characters packed in [255, 255, 255, 255] charset=0ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"code 27", {27, 0, 0, 0, 0, 0},
       "Illegal characters packed in [27, 0, 0, 0] charset=0ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"last char A", {1, 0, 0, 0, 0, 0}, "Error parsing string into struct: Unknown product kind 65"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto text = unpack_product_symbol(ProductSymbol{c.packed});
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().message(), c.message);
  }
  try {
    (void)unpack_product_symbol(ProductSymbol{});
    ADD_FAILURE() << "no throw";
  } catch (const InternalError& e) {
    EXPECT_EQ(std::string(e.what()), "Expected a trailing product char");
  }
}

TEST(ProductSymbol, UnpackingReadsAllSixCodesAndAnyQuarterByte) {
  // Codes E, 0, T, P (N = 0x085005): the zero code in the middle produces nothing.
  EXPECT_EQ(unpack_product_symbol(ProductSymbol{{0x05, 0x50, 0x08, 0, 0, 0}}).value(), "ETP");
  // Codes A, B, C, D, E, P use all six positions (bits 0..29).
  EXPECT_EQ(unpack_product_symbol(ProductSymbol{{0x41, 0x0c, 0x52, 0x20, 0, 0}}).value(),
            "ABCDEP");
  // A future's quarter letter is the code point of byte 4, whatever it is.
  ProductSymbol future = parse_product_symbol("ETHFH").value();
  future.bytes[4] = 0xE9;
  EXPECT_EQ(unpack_product_symbol(future).value(), "ETHF\xc3\xa9");
  // Such a symbol no longer parses back: that is a broken invariant.
  EXPECT_THROW((void)is_future(future), InternalError);
}

// packed_codes returns the packed form of 5-bit `codes` (first code in the
// lowest bits) with `quarter` in byte 4, written from the layout rather than
// by the packer.
Packed packed_codes(std::initializer_list<unsigned> codes, std::uint8_t quarter = 0) {
  std::uint32_t n = 0;
  unsigned shift = 0;
  for (unsigned code : codes) {
    n |= code << shift;
    shift += 5;
  }
  return {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24),
          quarter, 0};
}

// These symbols unpack, but their text does not parse again, so reading
// their product is the internal failure. Parsing produces some of them; the
// key decoders accept all of them, as they only check that bytes unpack.
TEST(ProductSymbol, SymbolsWhoseTextDoesNotParseAgain) {
  constexpr unsigned A = 1, B = 2, C = 3, D = 4, E = 5, F = 6, H = 8, P = 16, T = 20;
  struct Case {
    std::string label;
    ProductSymbol symbol;
    std::string text;
  };
  const Case cases[] = {
      {"parsed PX", parse_product_symbol("PX").value(), "P"},
      {"parsed 0P", parse_product_symbol("0P").value(), "P"},
      {"parsed 00P", parse_product_symbol("00P").value(), "P"},
      {"the kind code alone", ProductSymbol{packed_codes({P})}, "P"},
      {"six codes", ProductSymbol{packed_codes({A, B, C, D, E, P})}, "ABCDEP"},
      {"quarter byte 0x80", ProductSymbol{packed_codes({E, T, H, F}, 0x80)}, "ETHF\xc2\x80"},
      {"quarter byte 0xff", ProductSymbol{packed_codes({E, T, H, F}, 0xff)}, "ETHF\xc3\xbf"},
      {"quarter letter F", ProductSymbol{packed_codes({E, T, H, F}, 'F')}, "ETHFF"},
      {"quarter letter P after four characters", ProductSymbol{packed_codes({A, B, C, D, F}, 'P')},
       "ABCDFP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(unpack_product_symbol(c.symbol).value(), c.text);
    EXPECT_EQ(debug_form(c.symbol), "ProductSymbol(\"" + c.text + "\")");
    EXPECT_EQ(short_text_of(product_symbol_short_text(c.symbol)), c.text);
    for (const auto& read : {+[](const ProductSymbol& s) { (void)is_perpetual(s); },
                             +[](const ProductSymbol& s) { (void)is_future(s); },
                             +[](const ProductSymbol& s) { (void)product_symbol_parts(s); }}) {
      try {
        read(c.symbol);
        ADD_FAILURE() << "no throw";
      } catch (const InternalError& e) {
        EXPECT_EQ(std::string(e.what()), "Unpacking bytes from a ProductSymbol should never fail");
      }
    }
  }
}

// Parsing the text again picks the product by the last "F" or "P", so a
// future whose quarter letter is "P" reads as a perpetual.
TEST(ProductSymbol, QuarterLetterPReadsAsAPerpetual) {
  const ProductSymbol symbol{packed_codes({5, 20, 8, 6}, 'P')};  // E T H F, quarter P
  EXPECT_EQ(unpack_product_symbol(symbol).value(), "ETHFP");
  EXPECT_TRUE(is_perpetual(symbol));
  EXPECT_EQ(underlying_text(product_symbol_parts(symbol).underlying), "ETHF");
}

TEST(ProductSymbol, ShortTextIsTheText) {
  const Bytes32 word = product_symbol_short_text(parse_product_symbol("ETHFH").value());
  EXPECT_EQ(short_text_of(word), "ETHFH");
  EXPECT_EQ(word.bytes[0], 5);
}

TEST(UnderlyingSymbol, ParsesAndPrints) {
  struct Case {
    std::string input;
    std::string text;
  };
  const Case cases[] = {{"ETH", "ETH"}, {"", ""}, {"BTC ", "BTC"}, {"A\n", "A"}, {"Z0Z0", "Z0Z0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const UnderlyingSymbol symbol = parse_underlying_symbol(c.input).value();
    EXPECT_EQ(underlying_text(symbol), c.text);
    EXPECT_EQ(debug_form(symbol), "\"" + c.text + "\"");
    EXPECT_EQ(short_text_of(underlying_short_text(symbol)), c.text);
  }
  EXPECT_EQ(parse_underlying_symbol("").value().chars, (std::array<char, 4>{' ', ' ', ' ', ' '}));
  EXPECT_EQ(parse_underlying_symbol("eth").error().message(),
            "Conversion error: Illegal character in 101 charset=0ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(parse_underlying_symbol("A B").error().message(),
            "Conversion error: Illegal character in 32 charset=0ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

TEST(UnderlyingSymbol, Utf8DebugFormOfLongTexts) {
  EXPECT_EQ(utf8_result_debug_form("ETHUS"), "Ok(\"ETHUS\")");
  EXPECT_EQ(utf8_result_debug_form("ab\xff"), "Err(Utf8Error { valid_up_to: 2, error_len: Some(1) })");
  EXPECT_EQ(utf8_result_debug_form("ab\xe2\x82"), "Err(Utf8Error { valid_up_to: 2, error_len: None })");
  EXPECT_EQ(utf8_result_debug_form("\xe2\x82x"), "Err(Utf8Error { valid_up_to: 0, error_len: Some(2) })");
}

}  // namespace
}  // namespace zol::primitives

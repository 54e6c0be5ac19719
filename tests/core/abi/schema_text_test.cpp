/*
 * Tests the ABI type-text parser and its SchemaText reader. parse_param_type must give the same
 * kind, width, dynamic flag, head and components as the ParamType factories. Text outside the
 * grammar must throw InternalError. The reader's piece-by-piece methods must advance only on a
 * match, and some of its checks run at compile time through static_assert.
 */
#include "abi/schema_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/internal_error.h"

namespace zol::abi {
namespace {

using P = ParamType;

// Every recorded property of a type, components included, as text.
std::string describe(const P& type) {
  // Flattens the kind, width, dynamic or static flag ("d" or "s") and head into text, then
  // recurses into each component. This lets one EXPECT_EQ compare whole type trees and print a
  // readable difference.
  std::string out = std::to_string(static_cast<int>(type.kind)) + ":" +
                    std::to_string(type.width) + (type.dynamic ? "d" : "s") +
                    std::to_string(type.head) + "[";
  for (const P& c : type.components) out += describe(c) + ",";
  return out + "]";
}

struct Parsed {
  std::string text;
  P expected;
};

TEST(SchemaText, ParsesEveryConstruct) {
  const std::vector<Parsed> cases = {
      {"uint8", P::uint(8)},
      {"uint256", P::uint(256)},
      {"bytes1", P::fixed_bytes(1)},
      {"bytes21", P::fixed_bytes(21)},
      {"bytes32", P::fixed_bytes(32)},
      {"address", P::address()},
      {"bool", P::boolean()},
      {"string", P::string()},
      {"()", P::tuple({})},
      {"((uint8))", P::tuple({P::tuple({P::uint(8)})})},
      {"uint64[]", P::array(P::uint(64))},
      {"bytes32[][]", P::array(P::array(P::fixed_bytes(32)))},
      {"(address[], uint128[])[]",
       P::array(P::tuple({P::array(P::address()), P::array(P::uint(128))}))},
      {"(bytes32,(address[],uint128[]),  uint64, bool)",
       P::tuple({P::fixed_bytes(32), P::tuple({P::array(P::address()), P::array(P::uint(128))}),
                 P::uint(64), P::boolean()})},
      {"(uint128, (uint256, uint256, uint256), uint256, uint256)",
       P::tuple({P::uint(128), P::tuple({P::uint(256), P::uint(256), P::uint(256)}), P::uint(256),
                 P::uint(256)})},
  };
  // The cases include two spaces after a comma, which the parser accepts.
  for (const Parsed& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(describe(parse_param_type(c.text)), describe(c.expected));
  }
}

// The rejected texts cover widths that are missing, not a multiple of 8, or outside 8..256; bytes
// widths outside 1..32; signed int; unbalanced parentheses; empty tuple members; and leading or
// trailing spaces or a space before a comma. Spaces are accepted only after a comma.
TEST(SchemaText, RejectsTextOutsideTheGrammar) {
  const std::vector<std::string> rejected = {
      "",          "uint",       "uint7",      "uint264",  "uint0",    "uint2560", "bytes",
      "bytes0",    "bytes33",    "int256",     "(uint8",   "(uint8,)", "(,uint8)", "uint8)",
      "uint8[",    "uint8 ",     " uint8",     "(uint8 ,uint8)",       "uint8,uint8",
      "boolean",   "addresses",  "string[",
  };
  for (const std::string& text : rejected) {
    SCOPED_TRACE(text);
    EXPECT_THROW((void)parse_param_type(text), InternalError);
  }
}

// The reader consumes nothing when a piece is not there, so a caller can try
// the next one.
TEST(SchemaText, ReaderConsumesOnlyWhatMatches) {
  // "uint300" fails elementary() because 300 is above 256, and open_tuple fails because there is
  // no "(". rest() still returns the whole text, which shows that neither call consumed anything.
  SchemaText text("uint300, bytes21)");
  EXPECT_FALSE(text.open_tuple());
  EXPECT_FALSE(text.elementary().has_value());
  EXPECT_EQ(text.rest(), "uint300, bytes21)");

  SchemaText tuple("(uint64,   bytes21)[]");
  ASSERT_TRUE(tuple.open_tuple());
  EXPECT_EQ(tuple.elementary(), (Elementary{ParamKind::kUint, 64}));
  // close_tuple fails while ", bytes21)" remains. separator() then consumes the comma and the
  // spaces after it. After bytes21 the next character is ")", so a second separator() fails.
  EXPECT_FALSE(tuple.close_tuple());
  ASSERT_TRUE(tuple.separator());
  EXPECT_EQ(tuple.elementary(), (Elementary{ParamKind::kFixedBytes, 21}));
  EXPECT_FALSE(tuple.separator());
  ASSERT_TRUE(tuple.close_tuple());
  // array_suffix consumes the final "[]", which leaves the reader at its end.
  ASSERT_TRUE(tuple.array_suffix());
  EXPECT_TRUE(tuple.at_end());
}

// The reader works in constant evaluation, where the leaf codec checks its
// schema table.
static_assert(SchemaText("bytes21").elementary() == Elementary{ParamKind::kFixedBytes, 21});
// "bytes33" yields no elementary, which matches the 1..32 bound on fixed bytes.
static_assert(!SchemaText("bytes33").elementary().has_value());

}  // namespace
}  // namespace zol::abi

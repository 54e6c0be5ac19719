/*
 * Checks error messages, the truncation of quoted input, internal_check and the debug-format
 * helpers. Most kinds put a fixed prefix before the given text. kOther and kEthereumAbi pass the
 * text unchanged, and the constructors without arguments carry a fixed message.
 */
#include "base/error.h"

#include <gtest/gtest.h>

#include "base/debug_format.h"
#include "base/internal_error.h"

namespace zol {
namespace {

TEST(Error, MessagesCarryTheKindPrefix) {
  struct Case {
    Error error;
    const char* message;
  };
  // An environment value that is not valid unicode comes back quoted, with its bad byte escaped as
  // \xFF.
  const Case cases[] = {
      {Error::other("x"), "x"},
      {Error(ErrorKind::kCrypto, "bad"), "Error with crypto tooling: bad"},
      {Error::parse("p"), "Error parsing string into struct: p"},
      {Error::conversion("c"), "Conversion error: c"},
      {Error(ErrorKind::kSparseMerkleTree, "s"), "Error with Sparse Merkle Tree tooling: s"},
      {Error::try_from_int(), "out of range integral type conversion attempted"},
      {Error::env_var_not_found(), "environment variable not found"},
      {Error::env_var_not_unicode("a\xff"),
       "environment variable was not valid unicode: \"a\\xFF\""},
      {Error(ErrorKind::kEthereumAbi, "abi says no"), "abi says no"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(c.error.message(), c.message);
  }
}

TEST(Error, TruncationKeepsCharactersWhole) {
  const std::string long_ascii(500, 'a');
  EXPECT_EQ(truncate_for_message(long_ascii).size(), kMaxQuotedInput);
  std::string euro;  // three-byte characters: 200 is not a multiple of 3
  for (int i = 0; i < 100; ++i) euro += "\xe2\x82\xac";
  // 100 three-byte characters make 300 bytes. The cut falls back to 198 bytes, which is 66 whole
  // characters, rather than splitting a character.
  EXPECT_EQ(truncate_for_message(euro).size(), 198u);
  EXPECT_EQ(truncate_for_message("short"), "short");
}

TEST(InternalCheck, ThrowsNamingTheCondition) {
  EXPECT_NO_THROW(internal_check(true, "fine"));
  try {
    internal_check(false, "len == 32");
    FAIL() << "no throw";
  } catch (const InternalError& e) {
    // The exception text must contain the condition string passed to internal_check.
    EXPECT_NE(std::string(e.what()).find("len == 32"), std::string::npos);
  }
}

TEST(DebugFormat, QuotingAndStructs) {
  EXPECT_EQ(debug_quote("a\"b\\c\n\x01" "\xc3\xa9"), "\"a\\\"b\\\\c\\n\\u{1}\xc3\xa9\"");
  EXPECT_EQ(DebugStruct("Empty").finish(), "Empty");
  // A struct with no fields prints only its name. Otherwise its fields are joined by ", " inside
  // braces.
  EXPECT_EQ(DebugStruct("P").field("a", "1").field("b", "true").finish(), "P { a: 1, b: true }");
}

}  // namespace
}  // namespace zol

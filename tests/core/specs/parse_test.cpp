/*
 * Checks parse_expression on accepted inputs, prefix-only matches, rejected inputs, nesting limits
 * and trace logging, comparing each result with its debug_form text or its error message. The
 * parsed helper turns success and failure into one string, so each table row is a single
 * EXPECT_EQ. The tables show that reading stops after the first complete expression and that the
 * first matching alternative is taken even when a longer one would fit. A capturing log sink
 * records the trace events emitted while a negative decimal is read.
 */
#include "specs/parse.h"

#include <gtest/gtest.h>


#include "base/log.h"
#include "support/capturing_sink.h"

namespace zol::specs {
namespace {

// Folds the Result into one string: the debug form on success, or the error message behind an
// "error: " marker, so a row that expects success fails visibly when parsing errors instead.
std::string parsed(std::string_view text) {
  Result<Expr> expr = parse_expression(text);
  if (!expr) return "error: " + expr.error().message();
  return debug_form(*expr);
}

// constant("Num(42)") gives "Constant(Num(42))", the wrapper every bare atom is printed in.
std::string constant(std::string_view atom_form) {
  return "Constant(" + std::string(atom_form) + ")";
}

TEST(ParseExpression, Accepted) {
  struct Case {
    std::string_view input;
    std::string expected;
  };
  // Numbers keep their written scale ("0.1000" stays 0.1000) but lose leading zeros ("007" is 7)
  // and a bare trailing point ("5." is 5). Underscores anywhere after the first digit are dropped
  // when a point is present ("1__0_.2_5" is 10.25). "-0" keeps its sign. A fraction longer than
  // the kept precision is rounded, the final 9 carrying upward, rather than rejected.
  const Case cases[] = {
      {R"((SingleNamePerpetual :underlying "ETH" :tick-size 0.1))",
       R"(Application(Constant(BuiltIn(Make("SingleNamePerpetual"))), [Constant(Keyword("underlying")), )"
       R"(Constant(Str("ETH")), Constant(Keyword("tick-size")), Constant(Num(0.1))]))"},
      {"  \n\t 42", constant("Num(42)")},
      {"0.1000", constant("Num(0.1000)")},
      {".5", constant("Num(0.5)")},
      {"5.", constant("Num(5)")},
      {"007", constant("Num(7)")},
      {"1_000.5", constant("Num(1000.5)")},
      {"1__0_.2_5", constant("Num(10.25)")},
      {"-2.5", constant("Num(-2.5)")},
      {"-0", constant("Num(-0)")},
      {"-.5", constant("Num(-0.5)")},
      {"1.00000000000000000000000000009", constant("Num(1.0000000000000000000000000001)")},
      {"#t", constant("Boolean(true)")},
      {"#f", constant("Boolean(false)")},
      {":tick-size", constant(R"(Keyword("tick-size"))")},
      {"Foo", constant(R"(BuiltIn(Make("Foo")))")},
      {"FOo", constant(R"(BuiltIn(Make("FOo")))")},
      {R"("a\nb")", constant(R"(Str("a\nb"))")},
      {R"("\"\\\/\b\f\r\t")", constant(R"(Str("\"\\/\u{8}\u{c}\r\t"))")},
      {R"("\u{1F600}\u{41}")", constant("Str(\"\xF0\x9F\x98\x80" "A\")")},
      {"\"a\\  \n\t b\"", constant(R"(Str("ab"))")},
      {"\"caf\xC3\xA9\"", constant("Str(\"caf\xC3\xA9\")")},
      {"'(1 \"x\")", R"(Quote([Constant(Num(1)), Constant(Str("x"))]))"},
      {"'( )", "Quote([])"},
      {"'((+ 1))", "Quote([Application(Constant(BuiltIn(Plus)), [Constant(Num(1))])])"},
      {"(if #t 1)", "If(Constant(Boolean(true)), Constant(Num(1)))"},
      {"( if\t#t 1 2 )", "IfElse(Constant(Boolean(true)), Constant(Num(1)), Constant(Num(2)))"},
      {"(+)", "Application(Constant(BuiltIn(Plus)), [])"},
      {"(sed\"x\")", R"(Application(Constant(BuiltIn(Sed)), [Constant(Str("x"))]))"},
      {"(Foo:a 1)",
       R"(Application(Constant(BuiltIn(Make("Foo"))), [Constant(Keyword("a")), Constant(Num(1))]))"},
      {"((jq \"a\") 1)",
       R"(Application(Application(Constant(BuiltIn(Jq)), [Constant(Str("a"))]), [Constant(Num(1))]))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(parsed(c.input), c.expected);
  }
}

// The first alternative that succeeds wins, and what follows the first
// complete expression is not read.
TEST(ParseExpression, FirstAlternativeWins) {
  struct Case {
    std::string_view input;
    std::string expected;
  };
  // Keywords keep a hyphen only when a letter follows it: ":tick-" reads "tick" and ":a--b" reads
  // "a". Built-in names match as prefixes ("notx" is Not). Make names can also stop partway
  // through the letters ("FooBAR" gives "Foo"), while "FOo" is kept whole.
  const Case cases[] = {
      {"-5", constant("Num(-5)")},
      {"- 5", constant("BuiltIn(Minus)")},
      {"-x", constant("BuiltIn(Minus)")},
      {"-1e5", constant("BuiltIn(Minus)")},  // "1e5" matches but does not read
      {"1_000", constant("Num(1)")},         // only the plain-digits form stops at "_"
      {"1.e5", constant("Num(1)")},          // "1." then "e5" left over
      {"1e", constant("Num(1)")},
      {"formats", constant("BuiltIn(Format)")},
      {"notx", constant("BuiltIn(Not)")},
      {"jqq", constant("BuiltIn(Jq)")},
      {"chained", constant("BuiltIn(Chained)")},
      {"writes", constant("BuiltIn(Write)")},
      {"transformer", constant("BuiltIn(Transform)")},
      {"sedan", constant("BuiltIn(Sed)")},
      {"FooBAR", constant(R"(BuiltIn(Make("Foo")))")},
      {"ABcDe1", constant(R"(BuiltIn(Make("ABcDe")))")},
      {":tick-", constant(R"(Keyword("tick"))")},
      {":a--b", constant(R"(Keyword("a"))")},
      {"#t )junk", constant("Boolean(true)")},
      {"1 2", constant("Num(1)")},
      {"(if #t 1)(", "If(Constant(Boolean(true)), Constant(Num(1)))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(parsed(c.input), c.expected);
  }
}

TEST(ParseExpression, Rejected) {
  // Every rejection shares this prefix. The quoted text after "at byte N" is the remaining input,
  // cut to at most 16 bytes.
  const std::string prefix = "error: Error parsing string into struct: Parsing error ";
  struct Case {
    std::string_view input;
    std::string expected;
  };
  // "(formats)" fails at byte 7 because "format" (bytes 1 to 6) is taken as the built-in, leaving
  // "s" where ')' is due. "()" fails at byte 1 because an application needs a head, though "(+)"
  // with no arguments is accepted. A 29-digit integer is rejected outright, and the snippet shows
  // only its first 16 bytes.
  const Case cases[] = {
      {"", R"t(at byte 0 "": expected an expression)t"},
      {"   ", R"t(at byte 3 "": expected an expression)t"},
      {"1e5", R"t(at byte 0 "1e5": expected an expression)t"},
      {"99999999999999999999999999999", R"t(at byte 0 "9999999999999999": expected an expression)t"},
      {"if", R"t(at byte 0 "if": expected an expression)t"},
      {"()", R"t(at byte 1 ")": expected an expression)t"},
      {"(formats)", R"t(at byte 7 "s)": expected ')' in closing paren at byte 7)t"},
      {"(1 2", R"t(at byte 4 "": expected ')' in closing paren at byte 4)t"},
      {"(if #t 1 2 3)", R"t(at byte 11 "3)": expected ')')t"},
      {"(if#t 1)", R"t(at byte 3 "#t 1)": expected whitespace)t"},
      {":Tick", R"t(at byte 1 "Tick": expected a lower-case letter in keyword at byte 0)t"},
      {"(Foo :1)", R"t(at byte 6 "1)": expected a lower-case letter in keyword at byte 5)t"},
      {"'x", R"t(at byte 1 "x": expected '(' in quote at byte 0)t"},
      {"'(1 2", R"t(at byte 5 "": expected ')' in quote at byte 0)t"},
      {"(if #t '(1", R"t(at byte 10 "": expected ')' in quote at byte 7, in if expression at byte 0)t"},
      {"\"abc", R"t(at byte 4 "": expected a closing '"')t"},
      {R"("\q")", R"t(at byte 1 "\\q\"": expected an escape sequence)t"},
      {R"("\u{D800}")", R"t(at byte 1 "\\u{D800}\"": expected an escape sequence)t"},
      {R"("\u{110000}")", R"t(at byte 1 "\\u{110000}\"": expected an escape sequence)t"},
      {R"("\u{1234567}")", R"t(at byte 1 "\\u{1234567}\"": expected an escape sequence)t"},
      {R"("\u{}")", R"t(at byte 1 "\\u{}\"": expected an escape sequence)t"},
      {"\"x\\", R"t(at byte 2 "\\": expected an escape sequence)t"},
  };
  // Escape errors point at the backslash (byte 1). A surrogate, a code point above the Unicode
  // range, seven hex digits, an empty brace pair and a backslash at the end of the input are all
  // refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(parsed(c.input), prefix + c.expected);
  }
}

// Concatenates n copies of piece; reserving first avoids regrowth for the 100000-copy inputs.
std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(ParseExpression, NestingIsBounded) {
  // 256 levels are accepted.
  const std::string deepest = repeat("(Foo :a ", 256) + "1" + repeat(")", 256);
  ASSERT_TRUE(parse_expression(deepest).has_value());
  const std::string quotes = repeat("'(", 256) + repeat(")", 256);
  ASSERT_TRUE(parse_expression(quotes).has_value());

  const std::string prefix = "Error parsing string into struct: Parsing error ";
  struct Case {
    std::string label;
    std::string input;
    std::string expected;
  };
  // Each "(Foo :a " is 8 bytes, so 256 of them end at byte 2048, where the 257th opens and is
  // refused. Likewise 256 bare "(" end at byte 256, and 256 "(if " end at byte 1024. When the
  // limit is hit inside quotes or ifs, the message names four enclosing contexts and then an
  // ellipsis.
  const Case cases[] = {
      {"257 applications", repeat("(Foo :a ", 257) + "1" + repeat(")", 257),
       R"t(at byte 2048 "(Foo :a 1)))))))": nesting deeper than 256 levels)t"},
      {"100000 parentheses", repeat("(", 100000),
       R"t(at byte 256 "((((((((((((((((": nesting deeper than 256 levels)t"},
      {"100000 quotes", repeat("'(", 100000),
       R"t(at byte 513 "('('('('('('('('": nesting deeper than 256 levels in quote at byte 510, )t"
       R"t(in quote at byte 508, in quote at byte 506, in quote at byte 504, ...)t"},
      {"100000 ifs", repeat("(if ", 100000),
       R"t(at byte 1024 "(if (if (if (if ": nesting deeper than 256 levels in if expression at )t"
       R"t(byte 1020, in if expression at byte 1016, in if expression at byte 1012, in if )t"
       R"t(expression at byte 1008, ...)t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Result<Expr> r = parse_expression(c.input);
    ASSERT_FALSE(r.has_value());
    // A nesting failure is reported as an ordinary parse error, not a distinct kind.
    EXPECT_EQ(r.error().kind(), ErrorKind::kParse);
    EXPECT_EQ(r.error().message(), prefix + c.expected);
  }
}

using TraceSink = zol::testing::CapturingSink<log::Level::kTrace>;

TEST(ParseExpression, NumberTraceEvents) {
  // The sink is static so its address stays valid while installed; it holds the two TraceSink
  // functions.
  static const log::LogSink sink{&TraceSink::enabled, &TraceSink::emit};
  // events is shared static storage, so earlier runs must be cleared first.
  TraceSink::events.clear();
  log::install_sink(&sink);
  const Result<Expr> r = parse_expression("-2.50");
  // Uninstalled before any ASSERT, so a failing assertion cannot return with the sink still
  // installed.
  log::install_sink(nullptr);
  ASSERT_TRUE(r.has_value());
  // The negative form strips the sign and reparses "2.50", so the float parser logs twice before
  // the sign is restored in the final result.
  const std::vector<std::string> expected = {
      "Parsing float -2.50",          "Parsing negative float 2.50", "Parsing float 2.50",
      "Recognize float in 2.50",      "Float res 2.50",              "Parse num res -2.50",
  };
  EXPECT_EQ(TraceSink::events, expected);
}

}  // namespace
}  // namespace zol::specs

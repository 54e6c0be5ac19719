/*
 * Tests the spec evaluator. Text given to eval_from_str, or an Expr built by hand and given to
 * eval_expression, either evaluates to an Expr compared through debug_form, or fails with an error
 * kind and message. The cases cover struct building from keyword/value pairs, the sed, jq, format
 * and chain transforms and applying them with transform, quoting, and the errors for operators
 * that are not evaluated. Other tests check the nesting limit and that write sends typed lines to
 * an installed log sink.
 */
#include "specs/eval.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <mutex>

#include "base/log.h"
#include "decimal/parse.h"
#include "specs_test_support.h"

namespace zol::specs {
namespace {

using testing::DebugSink;
using testing::num;
using testing::str;

// evaluated returns the debug form of the result, or "error: " + message.
std::string evaluated(std::string_view text) {
  Result<Expr> r = eval_from_str(text);
  if (!r) return "error: " + r.error().message();
  return debug_form(*r);
}

TEST(Eval, WorkedExamples) {
  Result<Expr> spec = eval_from_str(R"((SingleNamePerpetual :underlying "ETH" :tick-size 0.1))");
  ASSERT_TRUE(spec.has_value()) << spec.error().message();
  // A struct keeps its fields as ordered name/value pairs, and each name drops its leading colon.
  const StructRepr expected{"SingleNamePerpetual",
                            {{"underlying", str("ETH")}, {"tick-size", num("0.1")}}};
  EXPECT_EQ(*spec, (Expr{Constant{Atom{expected}}}));

  // Without a g flag, sed replaces only the first match: "banana" becomes "bbnana".
  EXPECT_EQ(evaluated(R"((transform (sed "s/a/b/") "banana"))"), R"(Constant(Str("bbnana")))");

  Result<Expr> chain = eval_from_str(R"((chain (jq "price") (format "{}USD")))");
  ASSERT_TRUE(chain.has_value()) << chain.error().message();
  const Atom& value = std::get<Constant>(chain->node).value;
  // The chain runs left to right: jq pulls out 5, then format puts it into {} to give "5USD".
  EXPECT_EQ(apply_transform(std::get<Transform>(value.value), R"({"price": 5})").value(), "5USD");

  // Only the first expression is read, so text after it is ignored.
  EXPECT_EQ(evaluated("#t )junk"), "Constant(Boolean(true))");
  EXPECT_EQ(evaluated("-2.5"), "Constant(Num(-2.5))");
  // Underscores between digits are dropped.
  EXPECT_EQ(evaluated("1_000.5"), "Constant(Num(1000.5))");
}

TEST(Eval, Results) {
  struct Case {
    std::string_view input;
    std::string expected;
  };
  // An empty chain is the identity, so transforming "same" with it gives "same". Nested transforms
  // run inner first: jq "a" yields [1, 2], which format then wraps in angle brackets. write
  // evaluates to Void. A quote keeps its contents unevaluated, so (+ 1 2) stays an Application. In
  // a struct, a keyword can serve as a value, a key without a value is dropped, duplicate keys are
  // kept in order, and a quoted list becomes a List whose items may be transforms or structs.
  const Case cases[] = {
      {R"((sed "s/a/b/"))", R"(Constant(Transform(Sed("s/a/b/"))))"},
      {R"((jq "a.b"))", R"(Constant(Transform(Jq("a.b"))))"},
      {R"((format "{}%"))", R"(Constant(Transform(Format("{}%"))))"},
      {"(chain)", "Constant(Transform(Chained([])))"},
      {R"((chain (sed "x") (chain (jq "y"))))",
       R"(Constant(Transform(Chained([Sed("x"), Chained([Jq("y")])]))))"},
      {R"((transform (chain) "same"))", R"(Constant(Str("same")))"},
      {R"((transform (format "<{}>") (transform (jq "a") "{\"a\": [1, 2]}")))",
       R"(Constant(Str("<[1, 2]>")))"},
      {"(write 1)", "Constant(Void)"},
      {"'(1 (+ 1 2))",
       "Quote([Constant(Num(1)), Application(Constant(BuiltIn(Plus)), [Constant(Num(1)), "
       "Constant(Num(2))])])"},
      {":k", R"(Constant(Keyword("k")))"},
      {"+", "Constant(BuiltIn(Plus))"},
      // Pairs are read two at a time: (2 :b) and ("x" :c) are skipped.
      {R"((Foo :a 1 2 :b "x" :c))",
       R"(Constant(Struct(StructRepr { name: "Foo", fields: [("a", Num(1))] })))"},
      {"(Foo :a)", R"(Constant(Struct(StructRepr { name: "Foo", fields: [] })))"},
      {"(Foo 1)", R"(Constant(Struct(StructRepr { name: "Foo", fields: [] })))"},
      {"(Foo :a :b)", R"(Constant(Struct(StructRepr { name: "Foo", fields: [("a", Keyword("b"))] })))"},
      {"(Foo :a 1 :a 2.0)",
       R"(Constant(Struct(StructRepr { name: "Foo", fields: [("a", Num(1)), ("a", Num(2.0))] })))"},
      {R"((Foo :a '(1 "x" (sed "y") (Bar :b #f))))",
       R"(Constant(Struct(StructRepr { name: "Foo", fields: [("a", List([Num(1), Str("x"), )"
       R"(Transform(Sed("y")), Struct(StructRepr { name: "Bar", fields: [("b", Boolean(false))] })]))] })))"},
      {"(Foo :a '())", R"(Constant(Struct(StructRepr { name: "Foo", fields: [("a", List([]))] })))"},
      {"(Foo :a (Bar :b write))",
       R"(Constant(Struct(StructRepr { name: "Foo", fields: [("a", Struct(StructRepr { name: "Bar", )"
       R"(fields: [("b", BuiltIn(Write))] }))] })))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(evaluated(c.input), c.expected);
  }
}

TEST(Eval, Errors) {
  struct Case {
    std::string_view input;
    ErrorKind kind;
    std::string message;
  };
  // Each arithmetic, logic and if operator fails with its own name, even with no arguments. An
  // application whose head is a string or a transform is a parse error. A struct field's quoted
  // list is evaluated item by item: a nested quote is rejected with its debug form, and an
  // operator inside fails as usual. Arity mistakes report the operator's invalid-expr message,
  // while wrong argument types report Not a string, Not a transform, or the transform-input
  // message.
  const Case cases[] = {
      {"(+ 1 2)", ErrorKind::kOther, "Plus op not yet supported"},
      {"(+)", ErrorKind::kOther, "Plus op not yet supported"},
      {"(- 1)", ErrorKind::kOther, "Minus op not yet supported"},
      {"(* 2 3)", ErrorKind::kOther, "Times op not yet supported"},
      {"(/ 1 0)", ErrorKind::kOther, "Divide op not yet supported"},
      {"(= 1 1)", ErrorKind::kOther, "Equal op not yet supported"},
      {"(not #t)", ErrorKind::kOther, "Not op not yet supported"},
      {"(if #t 1)", ErrorKind::kOther, "If op not yet supported"},
      {"(if #t 1 2)", ErrorKind::kOther, "IfElse op not yet supported"},
      {"(Foo :a (if #t 1))", ErrorKind::kOther, "If op not yet supported"},
      {R"(("x" 1))", ErrorKind::kParse, "Error parsing string into struct: Unexpected parse error"},
      {R"(((sed "x") "y"))", ErrorKind::kParse, "Error parsing string into struct: Unexpected parse error"},
      // The arguments are evaluated before the head is looked at.
      {R"(("x" (+ 1 2)))", ErrorKind::kOther, "Plus op not yet supported"},
      {R"((sed 1))", ErrorKind::kOther, "Not a string"},
      {R"((sed '("a")))", ErrorKind::kOther, "Not a string"},
      {R"((sed "a" "b"))", ErrorKind::kOther, "Invalid sed expr"},
      {"(sed)", ErrorKind::kOther, "Invalid sed expr"},
      {"(jq)", ErrorKind::kOther, "Invalid jq expr"},
      {"(jq :a)", ErrorKind::kOther, "Not a string"},
      {R"((format "a" "b"))", ErrorKind::kOther, "Invalid format expr"},
      {"(format #t)", ErrorKind::kOther, "Not a string"},
      {R"((chain (sed "x") "y"))", ErrorKind::kOther, "Not a transform"},
      {R"((transform (sed "x")))", ErrorKind::kOther, "Invalid transform expr"},
      {R"((transform (sed "x") "a" "b"))", ErrorKind::kOther, "Invalid transform expr"},
      {R"((transform "a" "b"))", ErrorKind::kOther, "Expected a transform folled by input"},
      {R"((transform (sed "x") 1))", ErrorKind::kOther, "Expected a transform folled by input"},
      {R"((transform (jq "a") "not json"))", ErrorKind::kOther, "Expected JSON input, got not json"},
      {"(Foo)", ErrorKind::kOther, "Invalid make expr"},
      {"(Foo :a '(1 '(2)))", ErrorKind::kOther, "Unexpected field Quote([Constant(Num(2))])"},
      {"(Foo :a '((+ 1)))", ErrorKind::kOther, "Plus op not yet supported"},
      {"(write)", ErrorKind::kOther, "Invalid write expr"},
      {"(write 1 2)", ErrorKind::kOther, "Invalid write expr"},
  };
  // Each case must fail, with both the kind and the message matching exactly.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const Result<Expr> r = eval_from_str(c.input);
    ASSERT_FALSE(r.has_value()) << debug_form(*r);
    EXPECT_EQ(r.error().kind(), c.kind);
    EXPECT_EQ(r.error().message(), c.message);
  }
}

TEST(Eval, TransformFailuresPassThrough) {
  // The expected message comes from RE2 compiling the same unbalanced pattern that the sed step
  // uses, with its error logging off. This shows the regex error passes through the chain
  // unchanged, with kind kRegularExpression.
  RE2::Options quiet;
  quiet.set_log_errors(false);
  const RE2 engine("(", quiet);
  const Result<Expr> r = eval_from_str(R"((transform (chain (jq "a") (sed "s/(/x/")) "{}"))");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind(), ErrorKind::kRegularExpression);
  EXPECT_EQ(r.error().message(), engine.error());
}

// Builds levels of (Foo :a …) directly as Application nodes around the constant 1, one level per
// loop pass, so the depth can go past what the parser takes.
Expr nested_make(std::size_t levels) {
  Expr e{Constant{num("1")}};
  for (std::size_t i = 0; i < levels; ++i) {
    std::vector<Expr> arguments;
    arguments.push_back(Expr{Constant{Atom{Keyword{"a"}}}});
    arguments.push_back(std::move(e));
    detail::Box<Expr> head(Expr{Constant{Atom{BuiltIn{OperatorKind::kMake, "Foo"}}}});
    e = Expr{Application{std::move(head), std::move(arguments)}};
  }
  return e;
}

TEST(Eval, NestingIsBounded) {
  std::string text;
  for (int i = 0; i < 256; ++i) text += "(Foo :a ";
  text += "1";
  text += std::string(256, ')');
  // 256 levels of text are accepted.
  EXPECT_TRUE(eval_from_str(text).has_value());
  // The same depth built by hand is accepted as well.
  EXPECT_TRUE(eval_expression(nested_make(256)).has_value());

  // Only an expression built by hand can be deeper than the parser allows.
  const Result<Expr> deep = eval_expression(nested_make(300));
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error().message(), "Expression nested deeper than 256 levels");
}

;

TEST(Eval, WriteEvents) {
  // The sink is static so it stays valid while installed. DebugSink collects each emitted line
  // into events.
  static const log::LogSink sink{&DebugSink::enabled, &DebugSink::emit};
  DebugSink::events.clear();
  log::install_sink(&sink);
  for (std::string_view text : {"(write 1.50)", R"((write "x y"))", "(write #t)", "(write '(1))",
                                "(write (sed \"s/a/b/\"))"}) {
    EXPECT_TRUE(eval_from_str(text).has_value()) << text;
  }
  // Uninstalling before the comparison keeps later tests from logging into events.
  log::install_sink(nullptr);
  // Numbers keep their literal text (1.50 is not normalized), strings are written without quotes,
  // and every other value is written in its debug form under the debug> prefix.
  const std::vector<std::string> expected = {
      "num> 1.50",
      "str> x y",
      "debug> Boolean(true)",
      "debug> Quote([Constant(Num(1))])",
      R"(debug> Transform(Sed("s/a/b/")))",
  };
  EXPECT_EQ(DebugSink::events, expected);
}

}  // namespace
}  // namespace zol::specs

/*
 * Tests apply_transform over its text transforms. Sed runs semicolon-separated substitution
 * commands through RE2, Jq selects one value from JSON by a dotted path, and Format fills "{}"
 * holes with the input. Chained feeds each step's output to the next and stops at the first error.
 * Work is charged against kTransformWorkLimit, and exceeding it returns "Transform work limit
 * exceeded". apply_sed takes its budget directly, so the tests can read what one script charged.
 * Small helpers build each variant from text and turn results or errors into strings for the
 * table-driven cases.
 */
#include "specs/transform.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include "specs/detail/sed.h"
#include "specs/limits.h"

namespace zol::specs {
namespace {

// Errors are folded into the result text with an "error: " prefix, so a case that expects output
// still fails visibly on an error.
std::string applied(const Transform& t, std::string_view input) {
  Result<std::string> r = apply_transform(t, input);
  if (!r) return "error: " + r.error().message();
  return *r;
}

Transform sed(std::string_view script) { return Transform{Sed{std::string(script)}}; }
Transform jq(std::string_view path) { return Transform{Jq{std::string(path)}}; }
Transform format(std::string_view text) { return Transform{Format{std::string(text)}}; }
Transform chain(std::vector<Transform> steps) { return Transform{Chained{std::move(steps)}}; }

TEST(Sed, Substitutions) {
  struct Case {
    std::string_view script;
    std::string_view input;
    std::string_view expected;
  };
  // The script is split on ';' and each command is trimmed. A command is 's', a delimiter of any
  // byte width, the pattern and the replacement; anything else is skipped. Only the first match is
  // replaced. '$' refers to a group by number or name, bare or in braces. A group that did not
  // take part, does not exist, or has a number too large for any pattern inserts nothing. "$$"
  // gives '$', and a '$' that starts no valid reference stays literal.
  const Case cases[] = {
      {"s/a/b/", "banana", "bbnana"},  // the first match only
      {"s/a/b/g", "banana", "bbnana"},  // flags are ignored
      {"s/a/b", "banana", "bbnana"},
      {"s/a/b/;s/a/c/", "banana", "bbncna"},
      {" s/a/b/ ; ; x ; s|n|N| ", "banana", "bbNana"},
      {"\xC2\xA0s/a/b/\xE3\x80\x80", "banana", "bbnana"},  // Unicode spaces are trimmed
      {"s#a#/#", "banana", "b/nana"},
      {"s\xC3\xA9" "a\xC3\xA9" "b\xC3\xA9", "banana", "bbnana"},  // a two-byte delimiter
      {"s/a/", "banana", "banana"},                             // 4 bytes: not a command
      {"sab", "banana", "banana"},
      {"s/abc", "banana", "banana"},  // one part only
      {"x/a/b/", "banana", "banana"},
      {"s/x/y/", "banana", "banana"},
      {"s/^/>/", "banana", ">banana"},
      {"s/$/</", "banana", "banana<"},
      {"s/\\d+/N/", "a12b3", "aNb3"},
      {"s/(a)(n)/$2$1/", "banana", "bnaana"},
      {"s/(?P<x>an)/[${x}]/", "banana", "b[an]ana"},
      {"s/(?P<x>an)/[$x]/", "banana", "b[an]ana"},
      {"s/(a)/$1x/", "banana", "bnana"},  // "$1x" names the missing group "1x"
      {"s/(a)/${1}x/", "banana", "baxnana"},
      {"s/a/$0$0/", "banana", "baanana"},
      {"s/a/$$/", "banana", "b$nana"},
      {"s/a/$/", "banana", "b$nana"},
      {"s/a/${}/", "banana", "b${}nana"},
      {"s/a/${x/", "banana", "b${xnana"},
      {"s/a/$-/", "banana", "b$-nana"},
      {"s/a/$9/", "banana", "bnana"},
      {"s/a/${99999999999999999999}/", "banana", "bnana"},
      {"s/(a)|(z)/[$2]/", "banana", "b[]nana"},
      // groups after the highest one inserted are matched but not reported
      {"s/(a)(n)(a)/$2/", "banana", "bnna"},
      {"s/(b)(?P<x>a)(n)/${x}/", "banana", "aana"},
      {"s/(z)?(a)(n)(a)/[$1|$2]/", "banana", "b[|a]na"},
      {"s/(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)?/$9$8$7$6$5$4$3$2$1/", "abcdefghij", "ihgfedcba"},
      {"s/(a)(n)/$0$0/", "banana", "bananana"},
      {"s/a/\\/", "banana", "b\\nana"},  // backslashes in the replacement are literal
      {"s/n.*/X/", "ba\nnana\nx", "ba\nX\nx"},
  };
  // In the last case '.' does not cross a newline, so n.* takes "nana" and leaves the other lines.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(applied(sed(c.script), c.input), c.expected);
  }
}

TEST(Sed, PatternsTheEngineRefuses) {
  // Each refused pattern is compiled by RE2 directly with error logging off. The expected message
  // is therefore the engine's own text, and it must come through unchanged with kind
  // kRegularExpression.
  RE2::Options quiet;
  quiet.set_log_errors(false);
  for (std::string_view pattern : {"(", "a{1001}", "a\\", "[z-a]", "a**", "\xFF"}) {
    SCOPED_TRACE(pattern);
    const RE2 engine(re2::StringPiece(pattern.data(), pattern.size()), quiet);
    ASSERT_FALSE(engine.ok());
    const Result<std::string> r = apply_transform(sed("s/" + std::string(pattern) + "/x/"), "a");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind(), ErrorKind::kRegularExpression);
    EXPECT_EQ(r.error().message(), engine.error());
  }
  // A command after a refused one is not reached; one before it ran, but
  // nothing of it is returned.
  EXPECT_EQ(apply_transform(sed("s/a/b/;s/(/x/"), "a").error().kind(),
            ErrorKind::kRegularExpression);
}

TEST(Sed, ReplacementTemplate) {
  // parse_replacement splits a replacement into pieces, each either a literal marked kNoGroup or
  // an empty literal with a group to insert. With 2 as the group count only groups 0 and 1 exist,
  // so "$2" becomes kMissingGroup. "$word" and "${word}" both resolve through the name map to
  // group 1.
  const std::map<std::string, int> named = {{"word", 1}};
  struct Case {
    std::string_view replacement;
    std::vector<std::pair<std::string, int>> pieces;  // (literal, group)
  };
  const Case cases[] = {
      {"", {}},
      {"abc", {{"abc", detail::kNoGroup}}},
      {"<$1>", {{"<", detail::kNoGroup}, {"", 1}, {">", detail::kNoGroup}}},
      {"${word}$word$2", {{"", 1}, {"", 1}, {"", detail::kMissingGroup}}},
      {"$$1", {{"$1", detail::kNoGroup}}},
      {"$1$", {{"", 1}, {"$", detail::kNoGroup}}},
      {"${0}0", {{"", 0}, {"0", detail::kNoGroup}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replacement);
    std::vector<std::pair<std::string, int>> actual;
    for (const detail::ReplacementPiece& p : detail::parse_replacement(c.replacement, 2, named))
      actual.emplace_back(p.literal, p.group);
    EXPECT_EQ(actual, c.pieces);
  }
}

TEST(Sed, GroupsToExtract) {
  const std::map<std::string, int> named = {{"word", 3}};
  struct Case {
    std::string_view replacement;
    int groups;  // group 0 and up to the highest group inserted
  };
  // groups_to_extract gives one more than the highest group inserted, and at least 1 for group 0.
  // "$$9" is a literal, and $5 is missing under a count of 5, so neither adds anything. ${word} is
  // group 3, which gives 4.
  const Case cases[] = {
      {"", 1}, {"x", 1}, {"$0$$9", 1}, {"$1", 2}, {"<$4>$2", 5}, {"${word}", 4},
      {"$5", 1},  // a group the pattern lacks inserts nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replacement);
    EXPECT_EQ(detail::groups_to_extract(detail::parse_replacement(c.replacement, 5, named)),
              c.groups);
  }
}

TEST(Jq, Selections) {
  struct Case {
    std::string_view path;
    std::string_view input;
    std::string_view expected;
  };
  // Paths are dot-separated. A number indexes an array, leading zeros allowed, or names an object
  // key, and '#' gives an array's length. '*' and '?' match object keys as wildcards, '?' matching
  // one UTF-8 character, and '\' escapes a special character. Strings come out unescaped, and
  // other values as their source text, inner whitespace included. A path that matches nothing
  // gives an empty string, not an error.
  const Case cases[] = {
      {"price", R"({"price": 5})", "5"},
      {"price", R"({"price": 1.50})", "1.50"},  // numbers come out as written
      {"price", R"({"price": -1E+3})", "-1E+3"},
      {"a.b", R"({"a": {"b": "x\u0041\n"}})", "xA\n"},
      {"a", R"({"a": {"b" : [1,  2]} })", R"({"b" : [1,  2]})"},
      {"a.1", R"({"a": [10, 20]})", "20"},
      {"a.1.c", R"({"a": [{"c": 1}, {"c": [true]}]})", "[true]"},
      {"a.#", R"({"a": [10, [20, 21], 30]})", "3"},
      {"#", "[]", "0"},
      {"a.2", R"({"a": [1]})", ""},
      {"missing", R"({"a": 1})", ""},
      {"a.b", R"({"a": 1})", ""},
      {"a.x", R"({"a": [1]})", ""},
      {"a.#", R"({"a": {"#": 1}})", ""},
      {"0", R"({"0": "zero"})", "zero"},
      {"a.01", R"({"a": [1, 2]})", "2"},
      {"x", R"({"x": null})", "null"},
      {"x", R"({"x": false})", "false"},
      {"k", R"({"k": 1, "k": 2})", "1"},  // the first of repeated names
      {"a*", R"({"xa": 1, "ab": 2, "a": 3})", "2"},
      {"*", R"({"first": {"z": 0}, "second": 1})", R"({"z": 0})"},
      {"*", "{}", ""},
      {"?b", R"({"b": 0, "ab": 1})", "1"},
      {"a?c", "{\"a\xC3\xA9" "c\": 7}", "7"},  // "?" is one character, not one byte
      {"a*b*c", R"({"aXbYbZ": 1, "abbc": 2})", "2"},
      {"a\\.b", R"({"a": {"b": 4}, "a.b": 3})", "3"},
      {"a.b", R"({"a.b": 3, "a": {"b": 4}})", "4"},
      {"a\\*", R"({"ab": 2, "a*": 1})", "1"},
      {"ab", R"({"a\u0062": 5})", "5"},
      {"s", R"({"s": "q\"b\\c\/\u00e9\ud83d\ude00"})", "q\"b\\c/\xC3\xA9\xF0\x9F\x98\x80"},
      {"a", "\xEF\xBB\xBF {\"a\": 1} \n", "1"},
      {"a", R"({"a": "x"} )", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " on " + std::string(c.input));
    EXPECT_EQ(applied(jq(c.path), c.input), c.expected);
  }
}

TEST(Jq, PathsOutsideTheSubsetSelectNothing) {
  // Several of these paths exist literally as keys in this input, such as "@this", "a|b", "a#" and
  // the empty key, yet they still select nothing.
  const std::string_view input = R"({"a": {"b": [1, 2]}, "@this": 1, "a|b": 2, "a#": 3, "": 4})";
  for (std::string_view path : {"", ".a", "a.", "a..b", "a|b", "@this", "a.b|@reverse", "[a]",
                                "{a}", "!a", "a#", "a.b.#.c", "a.b.#(x=1)", "a\\"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(applied(jq(path), input), "");
  }
}

TEST(Jq, InputMustBeJson) {
  // Nesting up to 256 levels is accepted, and "#" on 256 nested arrays gives 1, the outer array's
  // length.
  std::string deep(256, '[');
  deep += std::string(256, ']');
  EXPECT_EQ(applied(jq("#"), deep), "1");
  std::string deep_objects;
  for (int i = 0; i < 100000; ++i) deep_objects += "{\"a\":";

  struct Case {
    std::string label;
    std::string input;
    std::string expected;
  };
  // At 257 levels the input is refused like any other non-JSON text. The message quotes the input
  // in full, even 1000 bytes or 100000 brackets, with kind kOther.
  const Case cases[] = {
      {"text", "not json", "Expected JSON input, got not json"},
      {"empty", "", "Expected JSON input, got "},
      {"trailing", R"({"a": 1} x)", R"(Expected JSON input, got {"a": 1} x)"},
      {"two values", "1 2", "Expected JSON input, got 1 2"},
      {"comment", "1 // c", "Expected JSON input, got 1 // c"},
      {"lone surrogate", R"("\ud800")", R"(Expected JSON input, got "\ud800")"},
      {"bad utf-8", "\"\xFF\"", "Expected JSON input, got \"\xFF\""},
      {"long", std::string(1000, 'x'), "Expected JSON input, got " + std::string(1000, 'x')},
      // Past the nesting bound the input is one the transform does not accept.
      {"257 levels", std::string(257, '[') + std::string(257, ']'),
       "Expected JSON input, got " + std::string(257, '[') + std::string(257, ']')},
      {"100000 levels", std::string(100000, '['),
       "Expected JSON input, got " + std::string(100000, '[')},
      {"deep objects", deep_objects, "Expected JSON input, got " + deep_objects},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Result<std::string> r = apply_transform(jq("a"), c.input);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind(), ErrorKind::kOther);
    EXPECT_EQ(r.error().message(), c.expected);
  }
}

TEST(FormatTransform, Templates) {
  struct Case {
    std::string_view text;
    std::string_view input;
    std::string_view expected;
  };
  // Each "{}" is replaced by the input. In "{{}}" the inner pair is a hole, since braces do not
  // escape, and "{ }" is plain text.
  const Case cases[] = {
      {"{}USD", "5", "5USD"},
      {"x{}y{}z", "A", "xAyAz"},
      {"none", "A", "none"},
      {"{{}}", "A", "{A}"},
      {"{}", "", ""},
      {"{ }", "A", "{ }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(applied(format(c.text), c.input), c.expected);
  }
}

TEST(Chained, RunsInOrderAndStopsAtTheFirstFailure) {
  // The empty chain and Passthrough return the input unchanged. In the fourth chain "1" becomes
  // {"a": "1"}, then "1", then "one".
  EXPECT_EQ(applied(chain({}), "x"), "x");
  EXPECT_EQ(applied(Transform{Passthrough{}}, "x"), "x");
  EXPECT_EQ(applied(chain({jq("price"), format("{}USD")}), R"({"price": 5})"), "5USD");
  EXPECT_EQ(applied(chain({format("{\"a\": \"{}\"}"), jq("a"), sed("s/1/one/")}), "1"), "one");
  // The JSON step fails first; the bad pattern after it is never compiled.
  const Result<std::string> json_first =
      apply_transform(chain({jq("a"), sed("s/(/x/")}), "not json");
  EXPECT_EQ(json_first.error().message(), "Expected JSON input, got not json");
  // With the steps reversed the sed step fails first, so its error kind comes back instead of the
  // JSON message.
  const Result<std::string> regex_first =
      apply_transform(chain({sed("s/(/x/"), jq("a")}), "not json");
  EXPECT_EQ(regex_first.error().kind(), ErrorKind::kRegularExpression);
}

TEST(Transforms, WorkIsBounded) {
  // Each step doubles the text: 40 steps would need 2^41 bytes.
  std::string script;
  for (int i = 0; i < 40; ++i) script += "s/^.*$/$0$0/;";
  std::vector<Transform> doubling(40, format("{}{}"));
  // Ten doublings of "ab" give 2 × 2^10 = 2048 bytes, which stays under the limit.
  std::vector<Transform> small(10, format("{}{}"));
  struct Case {
    std::string label;
    Transform transform;
  };
  const Case cases[] = {
      {"sed", sed(script)},
      {"format", chain(doubling)},
      {"many holes", format([] {
         std::string holes;
         for (int i = 0; i < (1 << 20); ++i) holes += "{}";
         return holes;
       }())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Result<std::string> r = apply_transform(c.transform, std::string(64, 'x'));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "Transform work limit exceeded");
  }
  EXPECT_EQ(applied(chain(small), "ab"), [] {
    std::string s;
    for (int i = 0; i < 1024; ++i) s += "ab";
    return s;
  }());
}

// Reporting groups multiplies the engine's work per byte by their number: a
// pattern with a thousand groups over a long text costs seconds and hundreds
// of megabytes when every group is asked for. Only the groups the
// replacement inserts are asked for, and charged.
TEST(Sed, GroupExtractionIsChargedPerGroupInserted) {
  std::string pattern;
  for (int i = 0; i < 1000; ++i) pattern += "(a)?";
  const std::uint64_t program = std::uint64_t(RE2(pattern).ProgramSize());
  const std::string text(2000, 'a');
  const std::uint64_t scan = (text.size() + 1) * program;  // one pass, group 0 only
  const std::string rest(1000, 'a');                       // the match is the first 1000
  struct Case {
    std::string replacement;
    std::uint64_t groups;  // 0: refused
    std::string expected;
  };
  // The pattern matches the first 1000 a's, each (a)? taking one, and "$3$1" inserts two of them
  // before the untouched rest. ${1000} and $999 would charge 1001 and 1000 scans, which is over
  // the limit, so they are refused.
  const Case cases[] = {
      {"x", 1, "x" + rest},
      {"<$0>", 1, "<" + rest + ">" + rest},
      {"$3$1", 4, "aa" + rest},
      {"${1000}", 0, ""},
      {"$999", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replacement);
    // A fresh budget per case means the budget spent afterwards is that case's charge alone.
    detail::WorkBudget budget(kTransformWorkLimit);
    const Result<std::string> r =
        detail::apply_sed("s/" + pattern + "/" + c.replacement + "/", text, budget);
    if (c.groups == 0) {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().message(), "Transform work limit exceeded");
      continue;
    }
    ASSERT_TRUE(r.has_value()) << r.error().message();
    EXPECT_EQ(*r, c.expected);
    // The script, the compilation and the output are small beside the scan.
    const std::uint64_t charged = kTransformWorkLimit - budget.remaining();
    // The charge is at least one scan per group asked for and less than one scan more; for
    // example, "$3$1" charges between 4 and 5 scans.
    EXPECT_GE(charged, scan * c.groups);
    EXPECT_LT(charged, scan * (c.groups + 1));
  }
}

TEST(Transforms, DebugForms) {
  // Debug forms name each variant, quote its text with '"' escaped, and show Passthrough bare.
  EXPECT_EQ(debug_form(chain({sed("s/\"/'/"), jq("a"), format("{}"), Transform{Passthrough{}}})),
            R"(Chained([Sed("s/\"/'/"), Jq("a"), Format("{}"), Passthrough]))");
}

}  // namespace
}  // namespace zol::specs

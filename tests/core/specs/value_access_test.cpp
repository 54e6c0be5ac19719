/*
 * Tests the helpers that read values out of a parsed StructRepr. ensure_match checks a struct's
 * name and field count, try_take removes a field that must occur once, and the conversions turn an
 * Atom into a list, a u64, a recorded amount or an underlying symbol. Each helper returns an error
 * with an exact message when the value does not fit.
 */
#include "specs/value_access.h"

#include <gtest/gtest.h>

#include "decimal/format.h"
#include "decimal/parse.h"
#include "specs_test_support.h"

namespace zol::specs {
namespace {

using testing::num;
using testing::str;

// Each field's value is its position, so a taken value shows which field, among duplicates too,
// was taken.
StructRepr make_struct(std::string name, std::vector<std::string> keywords) {
  StructRepr repr{std::move(name), {}};
  for (std::size_t i = 0; i < keywords.size(); ++i)
    repr.fields.push_back({keywords[i], num(std::to_string(i))});
  return repr;
}

// The name comparison ignores case but is otherwise exact, and the count is a minimum: 3 fields
// pass for 3 and 0 and fail for 4. The name is checked first, so the first case reports the name
// and not the count.
TEST(EnsureMatch, NameIgnoringCaseThenFieldCount) {
  const StructRepr spec = make_struct("SingleNamePerPetual", {"a", "a", "b"});
  EXPECT_TRUE(ensure_match(spec, "SingleNamePerpetual", 3).has_value());
  EXPECT_TRUE(ensure_match(spec, "singlenameperpetual", 0).has_value());

  struct Case {
    std::string_view name;
    std::size_t minimum;
    std::string message;
  };
  const Case cases[] = {
      {"QuarterlyExpiryFuture", 6, "Expected QuarterlyExpiryFuture, got SingleNamePerPetual"},
      {"SingleNamePerpetua", 0, "Expected SingleNamePerpetua, got SingleNamePerPetual"},
      {"SingleNamePerpetual", 4, "Expected 4 fields, got 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto r = ensure_match(spec, c.name, c.minimum);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind(), ErrorKind::kOther);
    EXPECT_EQ(r.error().message(), c.message);
  }
}

// try_take succeeds only when the keyword occurs once, and then removes that field. A repeated or
// missing keyword, including "a" once taken, returns an error and leaves the struct as it was.
TEST(TryTake, ExactlyOneValue) {
  StructRepr spec = make_struct("S", {"a", "b", "b", "c"});
  const Result<Atom> a = try_take(spec, "a");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(*a, num("0"));
  EXPECT_EQ(spec, (StructRepr{"S", {{"b", num("1")}, {"b", num("2")}, {"c", num("3")}}}));

  const StructRepr before = spec;
  for (std::string_view keyword : {"b", "a", "missing"}) {
    SCOPED_TRACE(keyword);
    const Result<Atom> r = try_take(spec, keyword);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(),
              "Expected field " + std::string(keyword) + " to have exactly one value");
    EXPECT_EQ(spec, before);
  }
  EXPECT_EQ(try_take(spec, "c").value(), num("3"));
  EXPECT_EQ(spec, (StructRepr{"S", {{"b", num("1")}, {"b", num("2")}}}));
}

TEST(Conversions, Accepted) {
  EXPECT_EQ(to_list(Atom{List{{num("1"), str("x")}}}).value(),
            (std::vector<Atom>{num("1"), str("x")}));
  EXPECT_TRUE(to_list(Atom{List{}}).value().empty());

  struct U64Case {
    std::string_view text;
    std::uint64_t expected;
  };
  // The fraction is dropped, so 3600.9 gives 3600, and 2^64 - 1 with a fraction still fits.
  const U64Case u64_cases[] = {
      {"0", 0},
      {"3600.9", 3600},
      {"0.999", 0},
      {"18446744073709551615.99", UINT64_MAX},
  };
  for (const U64Case& c : u64_cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(to_u64(num(c.text)).value(), c.expected);
  }

  struct AmountCase {
    std::string_view text;
    std::string_view expected;
  };
  // Amounts keep six decimal places, cut toward zero, and drop trailing zeros. 10^23 comes out as
  // the bound shown.
  const AmountCase amount_cases[] = {
      {"0.12345678", "0.123456"},
      {"-1.2345678", "-1.234567"},
      {"2.500000", "2.5"},
      {"0.0000001", "0"},
      {"100000000000000000000000", "79228162514264337593543.950335"},
  };
  for (const AmountCase& c : amount_cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decimal::to_string(to_recorded_amount(num(c.text)).value()), c.expected);
  }

  EXPECT_EQ(primitives::underlying_text(to_underlying_symbol(str("ETH")).value()), "ETH");
  EXPECT_EQ(primitives::underlying_text(to_underlying_symbol(str("")).value()), "");
}

TEST(Conversions, Rejected) {
  struct Case {
    std::string label;
    Result<int> (*convert)(const Atom&);
    Atom value;
    std::string message;
  };
  // Each lambda drops the converted value and keeps the error, so all four converters fit the one
  // function-pointer type in Case; captureless lambdas convert to such pointers.
  const auto list = [](const Atom& a) -> Result<int> {
    auto r = to_list(a);
    return r ? Result<int>(0) : std::unexpected(r.error());
  };
  const auto u64 = [](const Atom& a) -> Result<int> {
    auto r = to_u64(a);
    return r ? Result<int>(0) : std::unexpected(r.error());
  };
  const auto amount = [](const Atom& a) -> Result<int> {
    auto r = to_recorded_amount(a);
    return r ? Result<int>(0) : std::unexpected(r.error());
  };
  const auto underlying = [](const Atom& a) -> Result<int> {
    auto r = to_underlying_symbol(a);
    return r ? Result<int>(0) : std::unexpected(r.error());
  };
  // -0 is refused like a negative number, and 2^64 is one past the range. The message quotes the
  // value's debug form in full, however long.
  const Case cases[] = {
      {"list of num", list, num("1"), "Wrong type Num(1)"},
      {"u64 of str", u64, str("1"), R"(Wrong type Str("1"))"},
      {"u64 of -1", u64, num("-1"), "Invalid u64"},
      {"u64 of -0.5", u64, num("-0.5"), "Invalid u64"},
      {"u64 of -0", u64, num("-0"), "Invalid u64"},
      {"u64 of 2^64", u64, num("18446744073709551616"), "Invalid u64"},
      {"amount of list", amount, Atom{List{{num("1")}}}, "Wrong type List([Num(1)])"},
      {"amount of bool", amount, Atom{Boolean{true}}, "Wrong type Boolean(true)"},
      {"underlying of keyword", underlying, Atom{Keyword{"eth"}}, R"(Wrong type Keyword("eth"))"},
      {"underlying lower case", underlying, str("eth"),
       "Conversion error: Illegal character in 101 charset=0ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {"underlying too long", underlying, str("ETHUS"),
       R"(Error parsing string into struct: Expected up to 4 ASCII characters for underlying symbol; got Ok("ETHUS"))"},
      {"long debug form", list, str(std::string(1000, 'x')),
       "Wrong type Str(\"" + std::string(1000, 'x') + "\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Result<int> r = c.convert(c.value);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), c.message);
  }
}

}  // namespace
}  // namespace zol::specs

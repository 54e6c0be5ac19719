/*
 * Checks the Balance record, which holds at most two tokens, and the helpers built on it. The
 * first tests cover how insert and assign place, replace and drop entries, the queries over the
 * amounts, equality that ignores order, and the debug text. The later tests cover the symbol-based
 * helpers, which turn USDC and ZOL into addresses through the process's operator context. Table
 * rows copy a fixture balance, apply one call and compare the entry list rendered by holdings, so
 * each expected string encodes both the amounts and the stored order.
 */
#include "accounting/balance.h"

#include <gtest/gtest.h>

#include "accounting/insurance_fund.h"
#include "accounting/strategy.h"
#include "accounting_test_support.h"

namespace zol::accounting {
namespace {

using namespace testing;

// holdings renders the entries in stored order as "a1:5 b2:3" (first
// address byte in hex, amount text).
std::string holdings(const Balance& balance) {
  // Only the first address byte is shown, which is enough because every fixture token has all 20
  // bytes equal.
  std::string out;
  for (const BalanceEntry& e : balance.entries()) {
    if (!out.empty()) out += " ";
    out += hex_encode(std::span(e.address.bytes).first(1)) + ":" + text(e.amount);
  }
  return out;
}

// Turns the optional previous amount from insert or find into text, with "none" for an empty
// optional, so it can be compared with a case's string.
std::string shown(const std::optional<UnscaledI128>& previous) {
  return previous ? text(*previous) : "none";
}

TEST(Balance, InsertRule) {
  // previous is what insert is expected to return: the amount the token held before the call, or
  // "none" when it was absent.
  struct Case {
    const char* label;
    Balance before;
    TokenAddress address;
    const char* amount;
    const char* after;
    const char* previous;
  };
  // A nonzero amount replaces a held token in place or appends a new one, while an amount that
  // records as zero removes the token. Removing the first of two moves the second to the front. In
  // "recorded dust is zero", 0.0000001 has a seventh decimal and records as 0, so it removes kA
  // just as an explicit 0 does.
  const Case cases[] = {
      {"append to empty", Balance{}, kA, "5", "a1:5", "none"},
      {"append second", build({{kA, "5"}}), kB, "-3", "a1:5 b2:-3", "none"},
      {"replace keeps position", build({{kA, "5"}, {kB, "3"}}), kA, "7.5", "a1:7.5 b2:3", "5"},
      {"zero removes last", build({{kA, "5"}, {kB, "3"}}), kB, "0", "a1:5", "3"},
      {"zero removes first, last moves up", build({{kA, "5"}, {kB, "3"}}), kA, "0", "b2:3", "5"},
      {"zero of a held zero", build({{kA, "0"}, {kB, "3"}}), kA, "0", "b2:3", "0"},
      {"zero of a token not held", build({{kA, "5"}}), kB, "0", "a1:5", "none"},
      {"zero of a third token", build({{kA, "5"}, {kB, "3"}}), kC, "0", "a1:5 b2:3", "none"},
      {"recorded dust is zero", build({{kA, "5"}, {kB, "3"}}), kA, "0.0000001", "b2:3", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each row works on its own copy of the fixture.
    Balance b = c.before;
    EXPECT_EQ(shown(b.insert(c.address, amount(c.amount))), c.previous);
    EXPECT_EQ(holdings(b), c.after);
  }
}

// Both insert and assign throw when a third token would be added, even assign with a zero amount,
// and the balance keeps both of its entries.
TEST(Balance, ThirdTokenIsRefused) {
  const std::string expected =
      "collaterals limit exceeded: a balance holds at most 2 tokens";
  Balance b = build({{kA, "5"}, {kB, "3"}});
  EXPECT_EQ(internal_error_text([&] { (void)b.insert(kC, amount("1")); }), expected);
  EXPECT_EQ(holdings(b), "a1:5 b2:3");
  EXPECT_EQ(internal_error_text([&] { b.assign(kC, amount("0")); }), expected);
  EXPECT_EQ(holdings(b), "a1:5 b2:3");
}

// Unlike insert, assign stores zeros: kA starts as a held zero and is then replaced by 4, and kB
// set to 0 stays in its place.
TEST(Balance, AssignKeepsZeros) {
  Balance b;
  b.assign(kA, amount("0"));
  b.assign(kB, amount("2"));
  b.assign(kA, amount("4"));
  b.assign(kB, amount("0"));
  EXPECT_EQ(holdings(b), "a1:4 b2:0");
}

TEST(Balance, Queries) {
  const Balance b = build({{kA, "2"}, {kB, "3.5"}});
  EXPECT_EQ(text(total_value(b)), "5.5");
  EXPECT_EQ(text(total_value(Balance{})), "0");
  // Doubling the largest six-decimal amount still fits a Decimal because the result drops a
  // trailing zero, so it is written with five decimals, ending in .90067.
  EXPECT_EQ(text(total_value(build({{kA, "79228162514264337593543.950335"},
                                    {kB, "79228162514264337593543.950335"}}))),
            "158456325028528675187087.90067");
  // Amounts have no lower bound, so two large debts leave the decimal type.
  const Balance debts = build({{kA, "-79228162514264337593543950335"}, {kB, "-1"}});
  // The failure surfaces as an InternalError carrying the decimal library's message.
  EXPECT_EQ(internal_error_text([&] { (void)total_value(debts); }), "Addition overflowed");
  ASSERT_EQ(amounts(b).size(), 2u);
  EXPECT_EQ(text(amounts(b)[1]), "3.5");
  EXPECT_EQ(shown(b.find(kB)), "3.5");
  EXPECT_EQ(shown(b.find(kC)), "none");

  EXPECT_TRUE(all_zero(Balance{}));
  // 0.0000001 records as zero, so this balance counts as all zero, while -0.000001 lies within six
  // decimals and does not.
  EXPECT_TRUE(all_zero(build({{kA, "0"}, {kB, "0.0000001"}})));
  EXPECT_FALSE(all_zero(build({{kA, "0"}, {kB, "-0.000001"}})));
}

TEST(Balance, SameHoldingsIgnoresOrder) {
  // Amounts are compared per token, whatever their order, and by value, so 1 equals 1.0. A held
  // zero differs from an absent token.
  EXPECT_TRUE(same_holdings(build({{kA, "1"}, {kB, "2"}}), build({{kB, "2"}, {kA, "1.0"}})));
  EXPECT_FALSE(same_holdings(build({{kA, "1"}, {kB, "2"}}), build({{kB, "1"}, {kA, "2"}})));
  EXPECT_FALSE(same_holdings(build({{kA, "0"}}), Balance{}));
  EXPECT_FALSE(same_holdings(build({{kA, "1"}}), build({{kA, "1"}, {kB, "0"}})));
  EXPECT_TRUE(same_holdings(Balance{}, Balance{}));
}

TEST(Balance, DebugForm) {
  EXPECT_EQ(debug_form(Balance{}), "Balance([])");
  // The debug text gives the full 40-hex-digit addresses in stored order.
  EXPECT_EQ(debug_form(build({{kA, "5"}, {kB, "-0.25"}})),
            "Balance([(TokenAddress(0x" + hex_encode(kA.bytes) +
                "), UnscaledI128(5)), (TokenAddress(0x" + hex_encode(kB.bytes) +
                "), UnscaledI128(-0.25))])");
}

// --- by token symbol, through the process's operator context --------------

const TokenAddress kUsdc = token(kUsdcFill);
const TokenAddress kZol = token(kZolFill);

TEST(BalanceBySymbol, BuildAndUpdate) {
  // Runs before collateral_address so that the operator context holds the fixture deployment,
  // whose tokens are token(kUsdcFill) and token(kZolFill).
  use_test_deployment();
  EXPECT_EQ(collateral_address(TokenSymbol::kUsdc), kUsdc);
  EXPECT_EQ(collateral_address(TokenSymbol::kZol), kZol);

  // single_balance keeps a zero amount as a one-entry balance and truncates 1.23456789 to six
  // decimals.
  const Balance zero = single_balance(dec("0"), TokenSymbol::kUsdc);
  EXPECT_EQ(holdings(zero), "0b:0");
  EXPECT_EQ(holdings(single_balance(dec("1.23456789"), TokenSymbol::kZol)), "0a:1.234567");

  // ZOL is given twice: the later amount replaces the earlier one in its first position, 4.0000009
  // truncates to 4, and the zero USDC entry is kept.
  const std::pair<TokenSymbol, Decimal> given[] = {{TokenSymbol::kZol, dec("3")},
                                                   {TokenSymbol::kUsdc, dec("0")},
                                                   {TokenSymbol::kZol, dec("4.0000009")}};
  // new_from_many returns a Result rather than throwing, so the value is checked before use.
  const Result<Balance> many = new_from_many(given);
  ASSERT_TRUE(many.has_value());
  EXPECT_EQ(holdings(*many), "0a:4 0b:0");

  EXPECT_EQ(text(amount_of(*many, TokenSymbol::kZol)), "4");
  // amount_of gives 0 for a symbol the balance does not hold.
  EXPECT_EQ(text(amount_of(zero, TokenSymbol::kZol)), "0");

  // updated works on a copy: setting ZOL to 0 drops it from the copy, and many keeps both entries.
  const Balance after = updated(*many, TokenSymbol::kZol, dec("0"));
  EXPECT_EQ(holdings(after), "0b:0");
  EXPECT_EQ(holdings(*many), "0a:4 0b:0");

  Balance in_place = *many;
  // The free insert changes its argument in place, and USDC's zero is replaced where it stands.
  insert(in_place, TokenSymbol::kUsdc, dec("2.5"));
  EXPECT_EQ(holdings(in_place), "0a:4 0b:2.5");
}

TEST(BalanceBySymbol, NoCollateralGiven) {
  // An empty list gives an Other error result, not a throw.
  const Result<Balance> r = new_from_many({});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind(), ErrorKind::kOther);
  EXPECT_EQ(r.error().message(), "Cannot create balance with no collateral addresses");
}

TEST(BalanceBySymbol, RecordUpdatesReturnCopies) {
  use_test_deployment();
  // The strategy and contribution update functions return the changed balance and leave the record
  // itself untouched, which the before comparison confirms.
  Strategy strategy = new_strategy(parse_strategy_id("main").value());
  strategy.avail_collateral.assign(kUsdc, amount("10"));
  const Strategy before = strategy;

  // The new ZOL entry is appended after the existing USDC one.
  EXPECT_EQ(holdings(update_avail_collateral(strategy, TokenSymbol::kZol, dec("2"))), "0b:10 0a:2");
  EXPECT_EQ(holdings(update_locked_collateral(strategy, TokenSymbol::kUsdc, dec("1"))), "0b:1");
  EXPECT_EQ(holdings(strategy.avail_collateral), "0b:10");
  EXPECT_EQ(strategy, before);

  InsuranceFundContribution contribution;
  contribution.locked_balance.assign(kZol, amount("5"));
  EXPECT_EQ(holdings(update_avail_balance(contribution, TokenSymbol::kUsdc, dec("7"))), "0b:7");
  // Setting the only ZOL entry of the locked balance's copy to 0 leaves that copy empty.
  EXPECT_EQ(holdings(update_locked_balance(contribution, TokenSymbol::kZol, dec("0"))), "");
  EXPECT_EQ(holdings(contribution.locked_balance), "0a:5");
}

}  // namespace
}  // namespace zol::accounting

// Strategy, Trader, InsuranceFund and InsuranceFundContribution: the
// record surface (debug forms, equality, voidness, referral addresses).
#include <gtest/gtest.h>

#include "accounting/insurance_fund.h"
#include "accounting/strategy.h"
#include "accounting/trader.h"
#include "accounting_test_support.h"

namespace zol::accounting {
namespace {

using namespace testing;

// Unwraps with value(), so it is only called with names the test expects to parse.
StrategyId id(std::string_view name) { return parse_strategy_id(name).value(); }

TEST(Strategy, NewStrategy) {
  const Strategy s = new_strategy(id("main"));
  // A new strategy starts with empty available and locked balances, max leverage 3 and not frozen.
  EXPECT_EQ(debug_form(s),
            "Strategy { strategy_id: StrategyId(\"main\"), avail_collateral: Balance([]), "
            "locked_collateral: Balance([]), max_leverage: 3, frozen: false }");
  // A fresh strategy counts as void, since both of its balances are empty.
  EXPECT_TRUE(is_void(s));
}

TEST(Strategy, NameLimit) {
  // 31 ASCII bytes is the longest name accepted: one length byte plus 31 bytes fill the 32-byte
  // form named in the error message.
  EXPECT_TRUE(parse_strategy_id(std::string(31, 'x')).has_value());
  // 16 + 2 + 14 = 32 bytes. The two non-ASCII bytes push the name one byte past the limit, so the
  // limit counts bytes.
  const Result<StrategyId> r = parse_strategy_id(std::string(16, 'x') + "\xc3\xa9" +
                                                 std::string(14, 'x'));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "Bytes32 has 31 utf8 bytes prefixed with 1 length byte");
}

TEST(Strategy, EqualityIgnoresEntryOrder) {
  Strategy a = new_strategy(id("main"));
  a.avail_collateral = build({{kA, "1"}, {kB, "2"}});
  Strategy b = a;
  b.avail_collateral = build({{kB, "2"}, {kA, "1"}});
  // Equality compares balance contents, not the order the entries were built in.
  EXPECT_EQ(a, b);

  struct Case {
    const char* label;
    void (*change)(Strategy&);
  };
  // Each case changes exactly one field. "locked zero entry" shows that an explicit zero entry
  // added to an empty locked balance still makes strategies unequal, although zeros leave voidness
  // untouched.
  const Case differences[] = {
      {"id", [](Strategy& s) { s.strategy_id = id("other"); }},
      {"avail amount", [](Strategy& s) { s.avail_collateral.assign(token(0xa1), amount("3")); }},
      {"locked zero entry",
       [](Strategy& s) { s.locked_collateral.assign(token(0xa1), amount("0")); }},
      {"leverage", [](Strategy& s) { s.max_leverage = 4; }},
      {"frozen", [](Strategy& s) { s.frozen = true; }},
  };
  for (const Case& c : differences) {
    SCOPED_TRACE(c.label);
    // Each case starts from a fresh copy of a, so one change never leaks into the next.
    Strategy changed = a;
    c.change(changed);
    EXPECT_NE(changed, a);
  }
}

TEST(Strategy, Voidness) {
  Strategy s = new_strategy(id("main"));
  // Zero entries, even several across both balances, still leave the strategy void.
  s.avail_collateral = build({{kA, "0"}});
  s.locked_collateral = build({{kA, "0"}, {kB, "0"}});
  EXPECT_TRUE(is_void(s));
  // A single locked entry of 0.000001 is enough to make it not void.
  s.locked_collateral.assign(kB, amount("0.000001"));
  EXPECT_FALSE(is_void(s));
}

TEST(Trader, ReferralAddress) {
  // 40 hex digits after 0x, with the first half in upper case.
  const std::string upper = "0x" + std::string(20, 'A') + std::string(20, 'f');
  const Result<ReferralAddress> parsed = parse_referral_address(upper);
  ASSERT_TRUE(parsed.has_value());
  // Parsing lower-cases the hex digits. The text form drops the 0x prefix, while the debug form
  // keeps it.
  EXPECT_EQ(referral_address_text(*parsed), std::string(20, 'a') + std::string(20, 'f'));
  EXPECT_EQ(debug_form(*parsed), "0x" + std::string(20, 'a') + std::string(20, 'f'));

  struct Case {
    std::string input;
    const char* message;
  };
  // 39 digits is one short of 40, with or without the 0x prefix. A non-hex character is reported
  // with its zero-based position, here 5.
  const Case rejected[] = {
      {std::string(39, '1'), "Invalid input length"},
      {"0x" + std::string(38, '1'), "Invalid input length"},
      {std::string(5, '1') + "g" + std::string(34, '1'), "Invalid character 'g' at position 5"},
  };
  for (const Case& c : rejected) {
    SCOPED_TRACE(c.input);
    const Result<ReferralAddress> r = parse_referral_address(c.input);
    ASSERT_FALSE(r.has_value());
    // Every rejection is ErrorKind::kOther, whose message carries no prefix.
    EXPECT_EQ(r.error().kind(), ErrorKind::kOther);
    EXPECT_EQ(r.error().message(), c.message);
  }
}

TEST(Trader, RecordSurface) {
  Trader t;
  EXPECT_EQ(debug_form(t), "Trader { avail_zol_balance: UnscaledI128(0), locked_zol_balance: "
                           "UnscaledI128(0), referral_address: 0x" +
                               std::string(40, '0') + ", pay_fees_in_zol: false }");
  // Unlike the empty records, a default Trader is not void.
  EXPECT_FALSE(is_void(t));
  Trader u = t;
  // "1.50" and "1.5" parse to the same unscaled amount, so trailing zeros do not affect equality.
  u.avail_zol_balance = amount("1.50");
  t.avail_zol_balance = amount("1.5");
  EXPECT_EQ(t, u);
  u.pay_fees_in_zol = true;
  EXPECT_NE(t, u);
}

TEST(InsuranceFund, RecordSurface) {
  const InsuranceFund fund{build({{kA, "1"}, {kB, "2"}})};
  // The same entries in another order compare equal, while dropping the kA entry makes the funds
  // differ.
  EXPECT_EQ(fund, InsuranceFund{build({{kB, "2"}, {kA, "1"}})});
  EXPECT_NE(fund, InsuranceFund{build({{kB, "2"}})});
  EXPECT_EQ(debug_form(InsuranceFund{build({{kA, "1"}})}),
            "InsuranceFund { inner: Balance([(TokenAddress(0x" + hex_encode(kA.bytes) +
                "), UnscaledI128(1))]) }");
  // An empty fund and a fund holding only a zero entry are both void.
  EXPECT_TRUE(is_void(InsuranceFund{}));
  EXPECT_TRUE(is_void(InsuranceFund{build({{kA, "0"}})}));
  EXPECT_FALSE(is_void(fund));

  const InsuranceFundContribution a{build({{kA, "1"}, {kB, "2"}}), build({{kA, "0"}})};
  const InsuranceFundContribution b{build({{kB, "2"}, {kA, "1"}}), build({{kA, "0"}})};
  EXPECT_EQ(a, b);
  // The locked balance takes part in equality: a balance with an explicit zero entry is not equal
  // to an empty balance.
  EXPECT_NE(a, (InsuranceFundContribution{a.avail_balance, Balance{}}));
  EXPECT_EQ(debug_form(InsuranceFundContribution{}),
            "InsuranceFundContribution { avail_balance: Balance([]), "
            "locked_balance: Balance([]) }");
  // A contribution whose only entry is zero counts as void.
  EXPECT_TRUE(is_void(InsuranceFundContribution{Balance{}, build({{kB, "0"}})}));
  EXPECT_FALSE(is_void(a));
}

}  // namespace
}  // namespace zol::accounting

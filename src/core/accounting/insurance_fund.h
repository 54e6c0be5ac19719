// The insurance fund and the contributions made to it.
//
// The fund's capital is itself a balance (per token); a contributor's
// record holds what it has put in and what it has asked to withdraw. Like
// the strategy updates, the contribution updates return a new balance and
// leave the record unchanged.
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "accounting/balance.h"
#include "base/record.h"

namespace zol::accounting {

struct InsuranceFund {
  Balance inner;  // the fund's capital per token

  static constexpr std::string_view kRecordName = "InsuranceFund";
  static constexpr auto kFields = std::tuple{Field{"inner", &InsuranceFund::inner}};

  // The same holdings in any order (see balance.h).
  friend bool operator==(const InsuranceFund& a, const InsuranceFund& b) {
    return same_holdings(a.inner, b.inner);
  }
};

struct InsuranceFundContribution {
  Balance avail_balance;   // total contributed, minus withdrawals
  Balance locked_balance;  // locked for withdrawal

  static constexpr std::string_view kRecordName = "InsuranceFundContribution";
  static constexpr auto kFields =
      std::tuple{Field{"avail_balance", &InsuranceFundContribution::avail_balance},
                 Field{"locked_balance", &InsuranceFundContribution::locked_balance}};

  friend bool operator==(const InsuranceFundContribution& a, const InsuranceFundContribution& b) {
    return same_holdings(a.avail_balance, b.avail_balance) &&
           same_holdings(a.locked_balance, b.locked_balance);
  }
};

// is_void: every amount held is zero (empty balances included).
inline bool is_void(const InsuranceFund& fund) { return all_zero(fund.inner); }
inline bool is_void(const InsuranceFundContribution& c) {
  return all_zero(c.avail_balance) && all_zero(c.locked_balance);
}

// update_avail_balance / update_locked_balance return a copy of the balance
// after insert(symbol, recorded amount), as the strategy updates do.
inline Balance update_avail_balance(const InsuranceFundContribution& c, TokenSymbol symbol,
                                    Decimal amount) {
  return updated(c.avail_balance, symbol, amount);
}
inline Balance update_locked_balance(const InsuranceFundContribution& c, TokenSymbol symbol,
                                     Decimal amount) {
  return updated(c.locked_balance, symbol, amount);
}

inline std::string debug_form(const InsuranceFund& fund) { return record_debug_form(fund); }
inline std::string debug_form(const InsuranceFundContribution& c) { return record_debug_form(c); }

}  // namespace zol::accounting

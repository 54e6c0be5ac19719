/*
 * Turns the exact name of a variant into one of the update-kind enumerations for strategy, trader
 * and insurance-fund transactions. Each parse function keeps a static table of name/value pairs
 * and passes it to parse_named, which scans it in order and returns the first entry whose text
 * equals the input. No table lists `Unassigned`, so a parse never yields it.
 */
#include "items/transaction_kinds.h"

#include <array>
#include <string>
#include <utility>

#include "base/debug_format.h"

namespace zol::items {
namespace {

// Linear scan with exact byte comparison, so "deposit" or " Deposit" fails. The error text joins
// the type name and the quoted input, e.g. Invalid TraderUpdateKind value "Foo".
template <class E, std::size_t N>
Result<E> parse_named(std::string_view name, const std::array<std::pair<std::string_view, E>, N>& table,
                      std::string_view type_name) {
  for (const auto& [text, value] : table)
    if (text == name) return value;
  return std::unexpected(Error::other("Invalid " + std::string(type_name) + " value " +
                                      debug_quote(name)));
}

}  // namespace

Result<StrategyUpdateKind> parse_strategy_update_kind(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, StrategyUpdateKind>, 5> kNames{{
      {"Deposit", StrategyUpdateKind::kDeposit},
      {"Withdraw", StrategyUpdateKind::kWithdraw},
      {"WithdrawIntent", StrategyUpdateKind::kWithdrawIntent},
      {"FundingPayment", StrategyUpdateKind::kFundingPayment},
      {"RealizedPnl", StrategyUpdateKind::kRealizedPnl},
  }};
  return parse_named(name, kNames, "StrategyUpdateKind");
}

Result<TraderUpdateKind> parse_trader_update_kind(std::string_view name) {
  // The trader table spells its intent variant "WithdrawZOLIntent", while the strategy table uses
  // "WithdrawIntent"; the same text is not accepted by both parsers.
  static constexpr std::array<std::pair<std::string_view, TraderUpdateKind>, 5> kNames{{
      {"Deposit", TraderUpdateKind::kDeposit},
      {"Withdraw", TraderUpdateKind::kWithdraw},
      {"WithdrawZOLIntent", TraderUpdateKind::kWithdrawZOLIntent},
      {"TradeMiningReward", TraderUpdateKind::kTradeMiningReward},
      {"Profile", TraderUpdateKind::kProfile},
  }};
  return parse_named(name, kNames, "TraderUpdateKind");
}

Result<InsuranceFundUpdateKind> parse_insurance_fund_update_kind(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, InsuranceFundUpdateKind>, 2> kNames{{
      {"Deposit", InsuranceFundUpdateKind::kDeposit},
      {"Withdraw", InsuranceFundUpdateKind::kWithdraw},
  }};
  return parse_named(name, kNames, "InsuranceFundUpdateKind");
}

}  // namespace zol::items

// The kinds of state update that callers attach to strategy, trader and
// insurance-fund transactions. Each value is its discriminant.
//
// Parsing takes a variant's exact name (case-sensitive, untrimmed);
// `Unassigned` is the default and is never parsed from a name.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/error.h"

namespace zol::items {

// Differentiates the strategy updates: deposits, withdrawals and the other
// events that change a trader's strategy.
enum class StrategyUpdateKind : std::uint8_t {
  kUnassigned = 0,
  kDeposit = 1,
  kWithdraw = 2,
  kWithdrawIntent = 3,
  kFundingPayment = 4,
  kRealizedPnl = 5,
};

// Differentiates the trader updates.
enum class TraderUpdateKind : std::uint8_t {
  kUnassigned = 0,
  kDeposit = 1,
  kWithdraw = 2,
  kWithdrawZOLIntent = 3,
  kTradeMiningReward = 4,
  kProfile = 5,
};

enum class InsuranceFundUpdateKind : std::uint8_t {
  kUnassigned = 0,
  kDeposit = 1,
  kWithdraw = 2,
};

// parse_* return the variant named `name` ("Deposit", ...). Error: the
// `Other` error "Invalid StrategyUpdateKind value " (TraderUpdateKind,
// InsuranceFundUpdateKind) followed by the whole name in double quotes.
[[nodiscard]] Result<StrategyUpdateKind> parse_strategy_update_kind(std::string_view name);
[[nodiscard]] Result<TraderUpdateKind> parse_trader_update_kind(std::string_view name);
[[nodiscard]] Result<InsuranceFundUpdateKind> parse_insurance_fund_update_kind(
    std::string_view name);

}  // namespace zol::items

// Strategy: a trader's sub-account, holding collateral per token.
//
// The update functions return a new balance and leave the strategy as it
// is: the exchange logic decides whether to keep the result and assigns it
// back itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "accounting/balance.h"
#include "accounting/strategy_id.h"
#include "base/record.h"

namespace zol::accounting {

// The leverage a new strategy allows.
inline constexpr std::uint64_t kDefaultMaxLeverage = 3;

struct Strategy {
  StrategyId strategy_id;
  Balance avail_collateral;   // available as margin, per token
  Balance locked_collateral;  // frozen for withdrawal, per token
  std::uint64_t max_leverage = kDefaultMaxLeverage;
  bool frozen = false;  // the whole account, for strategy tokenization

  static constexpr std::string_view kRecordName = "Strategy";
  static constexpr auto kFields =
      std::tuple{Field{"strategy_id", &Strategy::strategy_id},
                 Field{"avail_collateral", &Strategy::avail_collateral},
                 Field{"locked_collateral", &Strategy::locked_collateral},
                 Field{"max_leverage", &Strategy::max_leverage},
                 Field{"frozen", &Strategy::frozen}};

  // Equal ids (byte for byte), the same holdings in each balance in any
  // order, equal leverage and flag. Two strategies can therefore be equal
  // and still encode to different leaves.
  friend bool operator==(const Strategy& a, const Strategy& b) {
    return a.strategy_id == b.strategy_id &&
           same_holdings(a.avail_collateral, b.avail_collateral) &&
           same_holdings(a.locked_collateral, b.locked_collateral) &&
           a.max_leverage == b.max_leverage && a.frozen == b.frozen;
  }
};

// new_strategy returns the strategy named `id` with empty balances,
// max_leverage kDefaultMaxLeverage and not frozen.
inline Strategy new_strategy(const StrategyId& id) {
  Strategy strategy;
  strategy.strategy_id = id;
  return strategy;
}

// is_void is true when every amount of both balances is zero (empty
// balances included).
inline bool is_void(const Strategy& strategy) {
  return all_zero(strategy.avail_collateral) && all_zero(strategy.locked_collateral);
}

// update_avail_collateral / update_locked_collateral return a copy of the
// balance after insert(symbol, recorded amount); `amount` is the token's new
// total. See balance.h for the rules and failures.
inline Balance update_avail_collateral(const Strategy& strategy, TokenSymbol symbol,
                                       Decimal amount) {
  return updated(strategy.avail_collateral, symbol, amount);
}
inline Balance update_locked_collateral(const Strategy& strategy, TokenSymbol symbol,
                                        Decimal amount) {
  return updated(strategy.locked_collateral, symbol, amount);
}

// debug_form returns `Strategy { strategy_id: StrategyId("main"),
// avail_collateral: Balance([…]), …, max_leverage: 3, frozen: false }`.
inline std::string debug_form(const Strategy& strategy) { return record_debug_form(strategy); }

}  // namespace zol::accounting

// zol_python.common.transactions: transaction kind enumerations.
#include "transactions.h"

#include "bind/class_builder.h"
#include "exceptions.h"
#include "submodules.h"

namespace zol::py {
namespace {

using items::InsuranceFundUpdateKind;
using items::StrategyUpdateKind;
using items::TraderUpdateKind;

// Backs the Python constructor StrategyUpdateKind(name). The parser's Result is returned
// unchanged, so an unknown name fails with the parser's own error.
zol::Result<StrategyUpdateKind> make_strategy_update_kind(std::string_view name) {
  return items::parse_strategy_update_kind(name);
}
// Does the same for InsuranceFundUpdateKind(name).
zol::Result<InsuranceFundUpdateKind> make_insurance_fund_update_kind(std::string_view name) {
  return items::parse_insurance_fund_update_kind(name);
}
// Does the same for TraderUpdateKind(name).
zol::Result<TraderUpdateKind> make_trader_update_kind(std::string_view name) {
  return items::parse_trader_update_kind(name);
}

}  // namespace

// Adds the three kind classes to the module in this order. Each takes a name string in its
// constructor, and its enumeration list pairs each Python-side member name with its C++ value.
void register_transactions(Module& module) {
  ClassBuilder<StrategyUpdateKind>(
      "Differentiates various types of strategy updates.\n\n"
      "Enumerates different scenarios like deposits, withdrawals, and other events\n"
      "that impact a trader's strategy, enabling appropriate response and adjustment in the "
      "strategy.")
      .constructor<&make_strategy_update_kind, "name">()
      .enumeration({{"Unassigned", StrategyUpdateKind::kUnassigned},
                    {"Deposit", StrategyUpdateKind::kDeposit},
                    {"Withdraw", StrategyUpdateKind::kWithdraw},
                    {"WithdrawIntent", StrategyUpdateKind::kWithdrawIntent},
                    {"FundingPayment", StrategyUpdateKind::kFundingPayment},
                    {"RealizedPnl", StrategyUpdateKind::kRealizedPnl}})
      .add_to(module);
  // Unlike the other two kinds, this class is built without a docstring. It has three members.
  ClassBuilder<InsuranceFundUpdateKind>()
      .constructor<&make_insurance_fund_update_kind, "name">()
      .enumeration({{"Unassigned", InsuranceFundUpdateKind::kUnassigned},
                    {"Deposit", InsuranceFundUpdateKind::kDeposit},
                    {"Withdraw", InsuranceFundUpdateKind::kWithdraw}})
      .add_to(module);
  ClassBuilder<TraderUpdateKind>("Differentiates various types of trader updates.")
      .constructor<&make_trader_update_kind, "name">()
      .enumeration({{"Unassigned", TraderUpdateKind::kUnassigned},
                    {"Deposit", TraderUpdateKind::kDeposit},
                    {"Withdraw", TraderUpdateKind::kWithdraw},
                    {"WithdrawZOLIntent", TraderUpdateKind::kWithdrawZOLIntent},
                    {"TradeMiningReward", TraderUpdateKind::kTradeMiningReward},
                    {"Profile", TraderUpdateKind::kProfile}})
      .add_to(module);
}

}  // namespace zol::py

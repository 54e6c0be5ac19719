// The Python classes of zol_python.common.state, and the conversions of the
// values their fields hold.
//
//   Converter<StrategyId>       (strategy_id.h) a str of at most 31 UTF-8
//                               bytes; a longer one raises ZolCommonError.
//   Converter<ReferralAddress>  a str of 40 hex digits after an optional
//                               "0x"; malformed text raises ZolCommonError;
//                               back as the 40 lower-case digits, no prefix.
#pragma once

#include "accounting/balance.h"
#include "accounting/insurance_fund.h"
#include "accounting/position.h"
#include "accounting/price.h"
#include "accounting/strategy.h"
#include "accounting/strategy_id.h"
#include "accounting/trader.h"
#include "bind/convert.h"
#include "bind/instance.h"
#include "strategy_id.h"

namespace zol::py {

template <>
struct BoundClass<accounting::Balance> : BoundAs<"Balance"> {};
template <>
struct BoundClass<accounting::Trader> : BoundAs<"Trader"> {};
template <>
struct BoundClass<accounting::Strategy> : BoundAs<"Strategy"> {};
template <>
struct BoundClass<accounting::Position> : BoundAs<"Position"> {};
template <>
struct BoundClass<accounting::Price> : BoundAs<"Price"> {};
template <>
struct BoundClass<accounting::InsuranceFund> : BoundAs<"InsuranceFund"> {};
template <>
struct BoundClass<accounting::InsuranceFundContribution> : BoundAs<"InsuranceFundContribution"> {};

template <>
struct Converter<accounting::ReferralAddress> {
  static constexpr const char* kTypeName = "str";
  static Converted<accounting::ReferralAddress> from_py(PyObject* obj);
  static Ref to_py(const accounting::ReferralAddress& address) {
    return zol::py::to_py(accounting::referral_address_text(address));
  }
};

}  // namespace zol::py

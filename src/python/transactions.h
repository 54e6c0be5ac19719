// The Python classes of zol_python.common.transactions.
#pragma once

#include "bind/instance.h"
#include "items/transaction_kinds.h"

namespace zol::py {

template <>
struct BoundClass<items::StrategyUpdateKind>
    : BoundAs<ClassId::kStrategyUpdateKind, "StrategyUpdateKind"> {};
template <>
struct BoundClass<items::InsuranceFundUpdateKind>
    : BoundAs<ClassId::kInsuranceFundUpdateKind, "InsuranceFundUpdateKind"> {};
template <>
struct BoundClass<items::TraderUpdateKind>
    : BoundAs<ClassId::kTraderUpdateKind, "TraderUpdateKind"> {};

}  // namespace zol::py

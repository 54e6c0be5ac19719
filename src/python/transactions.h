// The Python classes of zol_python.common.transactions.
#pragma once

#include "bind/instance.h"
#include "items/transaction_kinds.h"

namespace zol::py {

// Each specialization binds a transaction kind enum to the class name Python sees. No Placement is
// given, so the template's default applies.
template <>
struct BoundClass<items::StrategyUpdateKind> : BoundAs<"StrategyUpdateKind"> {};
template <>
struct BoundClass<items::InsuranceFundUpdateKind> : BoundAs<"InsuranceFundUpdateKind"> {};
template <>
struct BoundClass<items::TraderUpdateKind> : BoundAs<"TraderUpdateKind"> {};

}  // namespace zol::py

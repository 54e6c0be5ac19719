// The Python classes of zol_python.common.enums.
#pragma once

#include "accounting/fees.h"
#include "accounting/position.h"
#include "accounting/price.h"
#include "bind/instance.h"
#include "primitives/order_side.h"

namespace zol::py {

template <>
struct BoundClass<primitives::OrderSide> : BoundAs<ClassId::kOrderSide, "OrderSide"> {};

template <>
struct BoundClass<accounting::PositionSide> : BoundAs<ClassId::kPositionSide, "PositionSide"> {};

template <>
struct BoundClass<accounting::TradeSide> : BoundAs<ClassId::kTradeSide, "TradeSide"> {};

template <>
struct BoundClass<accounting::PriceDirection>
    : BoundAs<ClassId::kPriceDirection, "PriceDirection"> {};

}  // namespace zol::py

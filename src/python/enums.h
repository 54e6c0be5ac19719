// The Python classes of zol_python.common.enums.
#pragma once

#include "accounting/fees.h"
#include "accounting/position.h"
#include "accounting/price.h"
#include "bind/instance.h"
#include "primitives/order_side.h"
#include "requests/order_type.h"

namespace zol::py {

// Each specialization gives a core enum its Python class name, so any registration file including
// this header can take or return that enum.
template <>
struct BoundClass<primitives::OrderSide> : BoundAs<"OrderSide"> {};

// OrderType is bound like the others, although enums.cpp registers it with class constants rather
// than as an enumeration.
template <>
struct BoundClass<requests::OrderType> : BoundAs<"OrderType"> {};

template <>
struct BoundClass<accounting::PositionSide> : BoundAs<"PositionSide"> {};

template <>
struct BoundClass<accounting::TradeSide> : BoundAs<"TradeSide"> {};

template <>
struct BoundClass<accounting::PriceDirection> : BoundAs<"PriceDirection"> {};

}  // namespace zol::py

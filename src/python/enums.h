// The Python classes of zol_python.common.enums.
#pragma once

#include "bind/instance.h"
#include "primitives/order_side.h"
#include "requests/order_type.h"

namespace zol::py {

template <>
struct BoundClass<primitives::OrderSide> : BoundAs<ClassId::kOrderSide, "OrderSide"> {};

template <>
struct BoundClass<requests::OrderType> : BoundAs<ClassId::kOrderType, "OrderType"> {};

}  // namespace zol::py

// The Python classes of zol_python.common.enums.
#pragma once

#include "bind/instance.h"
#include "primitives/order_side.h"

namespace zol::py {

template <>
struct BoundClass<primitives::OrderSide> : BoundAs<ClassId::kOrderSide, "OrderSide"> {};

}  // namespace zol::py

// The Python classes of zol_python.common.enums.
#pragma once

#include "bind/instance.h"
#include "primitives/order_side.h"

namespace zol::py {

template <>
struct BoundClass<primitives::OrderSide> {
  static constexpr ClassId kId = ClassId::kOrderSide;
  static constexpr const char* kName = "OrderSide";
};

}  // namespace zol::py

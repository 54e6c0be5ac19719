// OrderSide: the side of a book order, Bid (0) or Ask (1).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace zol::primitives {

enum class OrderSide : std::uint8_t {
  kBid = 0,
  kAsk = 1,
};

// parse_order_side accepts exactly "Bid" or "Ask"; anything else is the
// `Parse` error "Invalid order side: " + name.
[[nodiscard]] Result<OrderSide> parse_order_side(std::string_view name);

// order_side_name returns "Bid" or "Ask" (also the debug form).
std::string_view order_side_name(OrderSide side);

// debug_form returns the name, as records holding a side print it.
inline std::string debug_form(OrderSide side) { return std::string(order_side_name(side)); }

}  // namespace zol::primitives

/*
 * Converts an order side to and from its name: only "Bid" and "Ask" parse, and any side other than
 * kBid prints as "Ask".
 */
#include "primitives/order_side.h"

#include <string>

namespace zol::primitives {

Result<OrderSide> parse_order_side(std::string_view name) {
  if (name == "Bid") return OrderSide::kBid;
  if (name == "Ask") return OrderSide::kAsk;
  return std::unexpected(Error::parse("Invalid order side: " + std::string(name)));
}

std::string_view order_side_name(OrderSide side) {
  return side == OrderSide::kBid ? "Bid" : "Ask";
}

}  // namespace zol::primitives

#include "requests/order_type.h"

#include "base/internal_error.h"

namespace zol::requests {

std::uint8_t order_type_number(OrderType type) {
  switch (type) {
    case OrderType::kLimit: return 0;
    case OrderType::kMarket: return 1;
    case OrderType::kStopLimit: return 2;
    case OrderType::kPostOnlyLimit: return 3;
  }
  internal_failure("an order type is one of its four values");
}

std::string debug_form(OrderType type) {
  switch (type) {
    case OrderType::kLimit: return "Limit { post_only: false }";
    case OrderType::kPostOnlyLimit: return "Limit { post_only: true }";
    case OrderType::kMarket: return "Market";
    case OrderType::kStopLimit: return "StopLimit";
  }
  internal_failure("an order type is one of its four values");
}

}  // namespace zol::requests

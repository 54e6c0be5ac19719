/*
 * Converts order types to and from the external numbering held in kByNumber, and gives each type's
 * debug text.
 */
#include "requests/order_type.h"

#include <algorithm>
#include <array>

#include "base/internal_error.h"

namespace zol::requests {

namespace {

// The external numbering: the index of each type here.
constexpr std::array<OrderType, 4> kByNumber = {OrderType::kLimit, OrderType::kMarket,
                                                OrderType::kStopLimit, OrderType::kPostOnlyLimit};

}  // namespace

std::uint8_t order_type_number(OrderType type) {
  // An order type's position in kByNumber is its external number, so kPostOnlyLimit, whose enum
  // value is 1, is found at index 3 and returns 3.
  const auto found = std::ranges::find(kByNumber, type);
  if (found == kByNumber.end()) internal_failure("an order type is one of its four values");
  return static_cast<std::uint8_t>(found - kByNumber.begin());
}

std::optional<OrderType> order_type_from_number(std::uint64_t number) {
  // The range check runs on the full 64-bit value before indexing, so 4 and every larger number,
  // however big, give nullopt.
  if (number >= kByNumber.size()) return std::nullopt;
  return kByNumber[number];
}

std::string debug_form(OrderType type) {
  switch (type) {
    case OrderType::kLimit: return "Limit { post_only: false }";
    case OrderType::kPostOnlyLimit: return "Limit { post_only: true }";
    case OrderType::kMarket: return "Market";
    case OrderType::kStopLimit: return "StopLimit";
  }
  // Reached only when type holds a value that none of the four cases names.
  internal_failure("an order type is one of its four values");
}

}  // namespace zol::requests

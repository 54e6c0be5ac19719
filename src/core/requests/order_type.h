// OrderType: the kind of an order — Limit (with a post-only flag), Market or
// StopLimit.
//
// Held in one byte in its own order (Limit, post-only Limit, Market,
// StopLimit); the number written into signed messages and dictionary forms
// is a different, external numbering: Limit 0, Market 1, StopLimit 2,
// post-only Limit 3.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zol::requests {

enum class OrderType : std::uint8_t {
  kLimit = 0,
  kPostOnlyLimit = 1,
  kMarket = 2,
  kStopLimit = 3,
};

// order_type_number returns the external number: Limit 0, Market 1,
// StopLimit 2, post-only Limit 3.
std::uint8_t order_type_number(OrderType type);

// order_type_from_number is the inverse of order_type_number; nullopt for
// a number that names no order type.
std::optional<OrderType> order_type_from_number(std::uint64_t number);

// debug_form returns "Limit { post_only: false }", "Limit { post_only: true }",
// "Market" or "StopLimit".
std::string debug_form(OrderType type);

}  // namespace zol::requests

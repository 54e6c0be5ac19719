// TokenSymbol: the well-known ERC-20 tokens of the exchange.
//
// Their contract addresses depend on the deployment and come from the
// operator context (context/token_addresses.h).
#pragma once

#include <cstdint>
#include <string_view>

namespace zol::primitives {

enum class TokenSymbol : std::uint8_t {
  kUsdc = 0,
  kZol = 1,
};

// token_symbol_name returns "USDC" or "ZOL".
std::string_view token_symbol_name(TokenSymbol symbol);

}  // namespace zol::primitives

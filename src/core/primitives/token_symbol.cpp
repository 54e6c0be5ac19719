/*
 * Names token symbols; any value other than kUsdc prints as "ZOL".
 */
#include "primitives/token_symbol.h"

namespace zol::primitives {

std::string_view token_symbol_name(TokenSymbol symbol) {
  return symbol == TokenSymbol::kUsdc ? "USDC" : "ZOL";
}

}  // namespace zol::primitives

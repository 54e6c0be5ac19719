#include "context/token_addresses.h"

#include "base/internal_error.h"

namespace zol::context {

primitives::TokenAddress token_address(const ApplicationContext& context,
                                       primitives::TokenSymbol symbol) {
  if (symbol == primitives::TokenSymbol::kZol) return context.zol_token;
  const auto it = context.collateral_tokens.find(symbol);
  if (it == context.collateral_tokens.end()) internal_failure("no entry found for key");
  return it->second;
}

primitives::TokenSymbol token_symbol_for(const ApplicationContext& context,
                                         const primitives::TokenAddress& address) {
  if (address == context.zol_token) return primitives::TokenSymbol::kZol;
  for (const auto& [symbol, known] : context.collateral_tokens)
    if (known == address) return symbol;
  internal_failure("no token symbol for address " + primitives::to_text(address));
}

}  // namespace zol::context

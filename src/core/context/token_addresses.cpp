/*
 * Converts between token symbols and addresses of a context, checking zol_token before the
 * collateral table. A symbol or address matched by neither throws through internal_failure.
 */
#include "context/token_addresses.h"

#include "base/internal_error.h"

namespace zol::context {

primitives::TokenAddress token_address(const ApplicationContext& context,
                                       primitives::TokenSymbol symbol) {
  if (symbol == primitives::TokenSymbol::kZol) return context.zol_token;
  for (const CollateralToken& entry : context.collateral_tokens)
    if (entry.symbol == symbol) return entry.address;
  internal_failure("no entry found for key");
}

primitives::TokenSymbol token_symbol_for(const ApplicationContext& context,
                                         const primitives::TokenAddress& address) {
  // Checked first, so an address equal to both zol_token and a collateral entry maps to kZol.
  if (address == context.zol_token) return primitives::TokenSymbol::kZol;
  for (const CollateralToken& entry : context.collateral_tokens)
    if (entry.address == address) return entry.symbol;
  internal_failure("no token symbol for address " + primitives::to_text(address));
}

}  // namespace zol::context

// Conversions between token symbols and the token contract addresses of the
// deployment in use.
#pragma once

#include "context/application_context.h"
#include "primitives/byte_values.h"
#include "primitives/token_symbol.h"

namespace zol::context {

// token_address returns the address of `symbol` in `context`: USDC from the
// collateral table, ZOL the context's ZOL token address. A symbol missing
// from the table throws InternalError "no entry found for key".
primitives::TokenAddress token_address(const ApplicationContext& context,
                                       primitives::TokenSymbol symbol);

// token_symbol_for returns the symbol whose address is `address` (ZOL when it
// is the ZOL token address, otherwise the collateral table's entry). An
// address the context does not hold throws InternalError.
primitives::TokenSymbol token_symbol_for(const ApplicationContext& context,
                                         const primitives::TokenAddress& address);

}  // namespace zol::context

// The Python class of the token symbol.
#pragma once

#include "bind/instance.h"
#include "primitives/token_symbol.h"

namespace zol::py {

template <>
struct BoundClass<primitives::TokenSymbol> : BoundAs<"TokenSymbol"> {};

}  // namespace zol::py

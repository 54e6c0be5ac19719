// Token grains: integer amounts in a token's smallest unit.
//
// USDC amounts have 6 decimal places and ZOL amounts 18; one token is
// 10^places grains.
#pragma once

#include <cstdint>

#include "base/error.h"
#include "decimal/decimal_error.h"
#include "decimal/value.h"

namespace zol::decimal {

enum class Grain : std::uint8_t { kUsdc = 6, kZol = 18 };

// to_grains multiplies the value by 10^places with the multiplication rule
// and truncates toward zero. A negative value, a signed zero included, fails
// with kCastU128. A product beyond the decimal type throws InternalError
// "Multiplication overflowed" (checked first).
[[nodiscard]] DecimalResult<u128> to_grains(Decimal d, Grain grain);

// from_grains returns u * 10^-places at scale `places` (1500000 USDC grains
// is 1.500000). u >= 2^127 fails with Error::try_from_int(); 2^96 <= u < 2^127
// cannot be represented and throws InternalError.
[[nodiscard]] Result<Decimal> from_grains(u128 u, Grain grain);

}  // namespace zol::decimal

// Rounding of exact wide results into a decimal.
#pragma once

#include <cstdint>

#include "decimal/value.h"

namespace zol::decimal::detail {

// reduce_half_even stores in *out the value n * 10^-scale with as few
// fractional digits dropped as needed to reach scale <= 28 and a mantissa
// below 2^96, rounding half to even on the exact value (so a dropped part of
// exactly one half goes to the even neighbour only when nothing non-zero was
// dropped below it). Returns false, leaving *out alone, when even scale 0
// does not fit. `scale` may exceed 28 (products reach 56).
bool reduce_half_even(U192 n, std::uint32_t scale, bool negative, Decimal* out);

}  // namespace zol::decimal::detail

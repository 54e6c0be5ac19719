// Truncation toward zero: quantize and the integer conversion.
#pragma once

#include <cstdint>

#include "decimal/value.h"

namespace zol::decimal {

// quantize cuts the value to at most `precision` fractional digits, rounding
// toward zero (negative values too). A value whose scale is not greater than
// `precision` is returned unchanged (1.5 to 6 places stays 1.5). Otherwise the
// result has scale `precision` with its trailing zeros (1.2049 to 2 places is
// 1.20); a zero keeps its sign, and a non-zero value that truncates to zero
// becomes positive zero.
Decimal quantize(Decimal d, std::uint32_t precision);

// truncate_to_int returns the value truncated toward zero, as an integer.
// Every mantissa fits, so this cannot fail.
i128 truncate_to_int(Decimal d);

}  // namespace zol::decimal

// Decimal text output.
//
// The plain text of a value is its mantissa in base 10 with a "." placed so
// that exactly `scale` digits follow it, leading zeros added so that at least
// one digit precedes the point, and a "-" before a value with the sign bit,
// zero included: "0.005", "0.00", "1.50", "-0". No exponent notation.
#pragma once

#include <cstddef>
#include <string>

#include "decimal/value.h"

namespace zol::decimal {

// Longest plain text: "-0." followed by 28 digits, or "-", 29 digits and ".".
inline constexpr std::size_t kMaxTextLength = 32;

// format_to writes the plain text of `d` into `out` (at least kMaxTextLength
// bytes, not NUL-terminated) and returns its length. Allocates nothing.
std::size_t format_to(Decimal d, char* out);

// to_string returns the plain text of `d`.
std::string to_string(Decimal d);

// repr_text returns "Decimal { inner: " + plain text + " }".
std::string repr_text(Decimal d);

// format_u128 writes v in base 10 into `out` (at least 39 bytes) and returns
// the number of digits written.
std::size_t format_u128(u128 v, char* out);

}  // namespace zol::decimal

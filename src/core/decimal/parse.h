// Decimal text readers.
//
// Plain text: an optional "+" or "-", decimal digits with at most one ".",
// at least one digit; once a digit has been read, "_" is ignored. The scale
// is the number of digits after the point. Digits beyond what a 96-bit
// mantissa or 28 places can hold are dropped, rounding half up on the first
// dropped digit. Scientific text: a plain base, "e" or "E", and an exponent.
// A zero keeps the sign written before it.
#pragma once

#include <string_view>

#include "decimal/decimal_error.h"
#include "decimal/value.h"

namespace zol::decimal {

// parse_plain reads plain text. Errors (the reader's own detail texts):
// kEmpty, kNoDigits, kTwoPoints, kUnknownCharacter, kLeadingSeparator,
// kOverflowDigits (more than 96 bits before the point),
// kOverflowAfterRounding (rounding overflows the mantissa at scale 0).
[[nodiscard]] DecimalResult<Decimal> parse_plain(std::string_view text);

// parse_scientific reads "<plain>e<exponent>" (also "E"). An exponent -k
// (k <= 28) adds k to the scale, which must stay <= 28. An exponent k that is
// at most the scale subtracts k from it; a larger k (<= 28) moves the value to
// scale 0 times 10^(k - scale), then normalizes. Errors: the base's errors,
// kBadExponent (missing part or not an integer), kExponentRange (scale or
// exponent beyond 28, or an overflowing mantissa).
[[nodiscard]] DecimalResult<Decimal> parse_scientific(std::string_view text);

// parse_decimal reads text the way the Python constructor does: plain text,
// or else scientific text; any failure is kInvalidValue.
[[nodiscard]] DecimalResult<Decimal> parse_decimal(std::string_view text);

}  // namespace zol::decimal

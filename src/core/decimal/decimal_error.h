// DecimalError: the failures of decimal conversions and arithmetic.
//
// Every fallible decimal operation returns `DecimalResult<T>`. The error is a
// bare kind; its message is a fixed text from one table (decimal_error.cpp),
// so reporting a failure never allocates. The Python boundary raises each of
// them as `DecimalError` with exactly `message()`; the text-reader kinds
// (kEmpty .. kOverflowAfterRounding) are details that conversions of Python
// values fold into kInvalidValue.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

namespace zol::decimal {

enum class DecimalErrorKind : std::uint8_t {
  kInvalidValue,           // "Invalid value for decimal": text, float or value not convertible
  kUnsupportedType,        // "invalid value for decimal": a Python object of no accepted type
  kMath,                   // "Check math operation error": overflow or zero divisor
  kCastInt,                // "Couldn't cast to int"
  kCastFloat,              // "Couldn't cast to float"
  kCastU128,               // "Couldn't cast to u128 because overflow"
  kEmpty,                  // "Invalid decimal: empty"
  kNoDigits,               // "Invalid decimal: no digits found"
  kTwoPoints,              // "Invalid decimal: two decimal points"
  kUnknownCharacter,       // "Invalid decimal: unknown character"
  kLeadingSeparator,       // "Invalid decimal: must start lead with a number"
  kOverflowDigits,         // "Invalid decimal: overflow from too many digits"
  kOverflowAfterRounding,  // "Invalid decimal: overflow from mantissa after rounding"
  kBadExponent,            // "Invalid decimal: invalid exponent" (scientific text)
  kExponentRange,          // "Invalid decimal: exponent out of range" (scientific text)
};

struct DecimalError {
  DecimalErrorKind kind;

  // message is the fixed text of `kind`; it lives for the whole program.
  std::string_view message() const;

  friend bool operator==(const DecimalError&, const DecimalError&) = default;
};

template <class T>
using DecimalResult = std::expected<T, DecimalError>;

// fail builds the error value of `kind`, for `return fail(...)` in functions
// returning a DecimalResult.
inline std::unexpected<DecimalError> fail(DecimalErrorKind kind) {
  return std::unexpected(DecimalError{kind});
}

}  // namespace zol::decimal

/*
 * Maps each DecimalErrorKind to its fixed text through a constant table indexed by the enum's
 * numeric value, so message() is one array lookup returning a view of static storage.
 */
#include "decimal/decimal_error.h"

#include <array>

namespace zol::decimal {
namespace {

// Indexed by DecimalErrorKind; the order must follow the enum.
constexpr std::array<std::string_view, 15> kMessages = {
    "Invalid value for decimal",
    "invalid value for decimal",
    "Check math operation error",
    "Couldn't cast to int",
    "Couldn't cast to float",
    "Couldn't cast to u128 because overflow",
    "Invalid decimal: empty",
    "Invalid decimal: no digits found",
    "Invalid decimal: two decimal points",
    "Invalid decimal: unknown character",
    "Invalid decimal: must start lead with a number",
    "Invalid decimal: overflow from too many digits",
    "Invalid decimal: overflow from mantissa after rounding",
    "Invalid decimal: invalid exponent",
    "Invalid decimal: exponent out of range",
};

}  // namespace

// Relies on the enumerators running from zero in table order. A new kind needs its text at the
// same position and a larger array size.
std::string_view DecimalError::message() const {
  return kMessages[static_cast<std::size_t>(kind)];
}

}  // namespace zol::decimal

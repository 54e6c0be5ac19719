// Futures quarters and their expiry calendar.
//
// A quarterly future expires on the last Friday on or before the last day
// of its quarter's final month, at 08:00:00 UTC: for 2025 on March 28,
// June 27, September 26 and December 26. Instants are UTC time points
// compared to the nanosecond.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "primitives/product_symbol.h"

namespace zol::specs {

// The value is the discriminant.
enum class Quarter : std::uint8_t {
  kMarch = 0,      // text "March", symbol letter "H"
  kJune = 1,       // "June", "M"
  kSeptember = 2,  // "September", "U"
  kDecember = 3,   // "December", "Z"
};

using Instant = std::chrono::sys_time<std::chrono::nanoseconds>;

// quarter_text returns "March", "June", "September" or "December".
std::string_view quarter_text(Quarter quarter);

// quarter_letter returns the symbol letter: 'H', 'M', 'U' or 'Z'.
char quarter_letter(Quarter quarter);

// parse_quarter reads a text form, exactly. Error: Parse "Invalid quarter".
[[nodiscard]] Result<Quarter> parse_quarter(std::string_view text);

// next returns the following quarter: March, June, September, December,
// March.
Quarter next(Quarter quarter);

// expiry_date returns the expiry instant of `quarter` in `year`. A year
// whose expiry an Instant cannot hold (outside about 1678..2261) throws
// InternalError.
Instant expiry_date(Quarter quarter, int year);

// find_quarter returns the first quarter of t's year whose expiry is
// strictly later than t; March when t is at or after the December expiry.
Quarter find_quarter(Instant t);

// expiry_date_after returns the expiry of `quarter` in t's year when t is at
// or before it, else its expiry in the following year.
Instant expiry_date_after(Quarter quarter, Instant t);

// upcoming_expiry_date returns the earliest expiry strictly later than t.
Instant upcoming_expiry_date(Instant t);

// futures_quarter returns nullopt for a perpetual symbol and the quarter of a
// future's letter. A future with any other letter throws InternalError
// "Invalid quarter"; a symbol that does not unpack throws InternalError
// "Unpacking bytes from a ProductSymbol should never fail".
std::optional<Quarter> futures_quarter(const primitives::ProductSymbol& symbol);

}  // namespace zol::specs

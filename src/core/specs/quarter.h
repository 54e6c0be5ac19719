// Futures quarters and their expiry calendar.
//
// A quarterly future expires on the last Friday on or before the last day
// of its quarter's final month, at 08:00:00 UTC: for 2025 on March 28,
// June 27, September 26 and December 26. Instants are UTC time points
// compared to the nanosecond.
//
// An Instant (64-bit nanoseconds) spans only 1677-09-21..2262-04-11, while
// the questions asked near either end involve expiries just outside it (the
// March expiry of 1677, the June expiry of 2262). The calendar therefore
// computes and compares in WideInstant, and callers narrow a result with
// to_instant where they need an Instant.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "base/int128.h"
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

// A UTC instant counted in 128-bit nanoseconds: every expiry of every year
// chrono can form fits, and comparing or subtracting an Instant is exact.
// (chrono converts it back to an Instant implicitly and unchecked: use
// to_instant.)
using WideInstant = std::chrono::sys_time<std::chrono::duration<Int128, std::nano>>;

// to_instant returns `t` as an Instant, or nullopt when it lies outside
// Instant's range.
std::optional<Instant> to_instant(WideInstant t);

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
// chrono cannot form (outside -32767..32767) throws InternalError.
WideInstant expiry_date(Quarter quarter, int year);

// find_quarter returns the first quarter of t's year whose expiry is
// strictly later than t; March when t is at or after the December expiry.
Quarter find_quarter(Instant t);

// expiry_date_after returns the expiry of `quarter` in t's year when t is at
// or before it, else its expiry in the following year.
WideInstant expiry_date_after(Quarter quarter, Instant t);

// upcoming_expiry_date returns the earliest expiry strictly later than t.
WideInstant upcoming_expiry_date(Instant t);

// futures_quarter returns nullopt for a perpetual symbol and the quarter of a
// future's letter. A future with any other letter throws InternalError
// "Invalid quarter"; a symbol that does not unpack throws InternalError
// "Unpacking bytes from a ProductSymbol should never fail".
std::optional<Quarter> futures_quarter(const primitives::ProductSymbol& symbol);

}  // namespace zol::specs

/*
 * Maps each quarter to its text, symbol letter and final month through a table indexed by the enum
 * value, and computes expiry instants from that month. expiry_date builds one expiry from a
 * quarter and a year. find_quarter, expiry_date_after and upcoming_expiry_date call it with t's
 * UTC year, and with the following year when needed. futures_quarter maps a symbol's quarter
 * letter back through the same table.
 */
#include "specs/quarter.h"

#include <array>

#include "base/internal_error.h"

namespace zol::specs {
namespace {

struct QuarterInfo {
  std::string_view text;
  char letter;
  unsigned final_month;
};

// Entries must stay in discriminant order: lookups index by the enum value, and parse_quarter and
// futures_quarter cast a found index back to a Quarter.
constexpr std::array<QuarterInfo, 4> kQuarters = {{
    {"March", 'H', 3},
    {"June", 'M', 6},
    {"September", 'U', 9},
    {"December", 'Z', 12},
}};

const QuarterInfo& quarter_info(Quarter q) { return kQuarters[static_cast<std::size_t>(q)]; }

int year_of(Instant t) {
  // floor, not a plain cast, so an instant before 1970 lands in the day it falls in and yields the
  // right year.
  return int(std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(t)).year());
}

}  // namespace

std::string_view quarter_text(Quarter quarter) { return quarter_info(quarter).text; }
char quarter_letter(Quarter quarter) { return quarter_info(quarter).letter; }

Result<Quarter> parse_quarter(std::string_view text) {
  for (std::size_t i = 0; i < kQuarters.size(); ++i) {
    if (kQuarters[i].text == text) return static_cast<Quarter>(i);
  }
  return std::unexpected(Error::parse("Invalid quarter"));
}

Quarter next(Quarter quarter) {
  // Wraps December to March: (3 + 1) % 4 is 0.
  return static_cast<Quarter>((static_cast<unsigned>(quarter) + 1) % kQuarters.size());
}

std::optional<Instant> to_instant(WideInstant t) {
  constexpr WideInstant kMin = Instant::min();
  constexpr WideInstant kMax = Instant::max();
  if (t < kMin || t > kMax) return std::nullopt;
  // The narrowing cast runs only after the range check, so no value is cut off.
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(t);
}

WideInstant expiry_date(Quarter quarter, int year) {
  using namespace std::chrono;
  // Checked as an int: chrono::year keeps only 16 bits of it.
  internal_check(year >= int(std::chrono::year::min()) && year <= int(std::chrono::year::max()),
                 "a year the calendar can form");
  const std::chrono::year y(year);
  const month final_month(quarter_info(quarter).final_month);
  const sys_days last_day = year_month_day_last(y, month_day_last(final_month));
  // Step back to the Friday on or before the last day.
  const sys_days friday = last_day - (weekday(last_day) - Friday);
  return friday + hours(8);
}

Quarter find_quarter(Instant t) {
  const int year = year_of(t);
  for (std::size_t i = 0; i < kQuarters.size(); ++i) {
    const Quarter q = static_cast<Quarter>(i);
    // Quarters are tried in calendar order, so the first later expiry found is the earliest.
    if (expiry_date(q, year) > t) return q;
  }
  return Quarter::kMarch;
}

WideInstant expiry_date_after(Quarter quarter, Instant t) {
  const int year = year_of(t);
  const WideInstant this_year = expiry_date(quarter, year);
  // At t equal to this year's expiry, that expiry is kept. upcoming_expiry_date instead relies on
  // find_quarter's strict test: t on 2025-12-27 gives March, whose 2025 expiry has passed, so the
  // result is the March 2026 expiry.
  return t <= this_year ? this_year : expiry_date(quarter, year + 1);
}

WideInstant upcoming_expiry_date(Instant t) { return expiry_date_after(find_quarter(t), t); }

std::optional<Quarter> futures_quarter(const primitives::ProductSymbol& symbol) {
  const primitives::ProductSymbolParts parts = primitives::product_symbol_parts(symbol);
  const auto* future = std::get_if<primitives::QuarterlyExpiryFuture>(&parts.product);
  if (future == nullptr) return std::nullopt;
  for (std::size_t i = 0; i < kQuarters.size(); ++i) {
    if (static_cast<unsigned char>(kQuarters[i].letter) == future->quarter_letter) {
      return static_cast<Quarter>(i);
    }
  }
  internal_failure("Invalid quarter");
}

}  // namespace zol::specs

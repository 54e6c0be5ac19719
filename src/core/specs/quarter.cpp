#include "specs/quarter.h"

#include <array>
#include <limits>

#include "base/internal_error.h"

namespace zol::specs {
namespace {

using namespace std::chrono;

struct QuarterInfo {
  std::string_view text;
  char letter;
  unsigned final_month;
};

constexpr std::array<QuarterInfo, 4> kQuarters = {{
    {"March", 'H', 3},
    {"June", 'M', 6},
    {"September", 'U', 9},
    {"December", 'Z', 12},
}};

const QuarterInfo& info(Quarter q) { return kQuarters[static_cast<std::size_t>(q)]; }

int year_of(Instant t) { return int(year_month_day(floor<days>(t)).year()); }

}  // namespace

std::string_view quarter_text(Quarter quarter) { return info(quarter).text; }
char quarter_letter(Quarter quarter) { return info(quarter).letter; }

Result<Quarter> parse_quarter(std::string_view text) {
  for (std::size_t i = 0; i < kQuarters.size(); ++i) {
    if (kQuarters[i].text == text) return static_cast<Quarter>(i);
  }
  return std::unexpected(Error::parse("Invalid quarter"));
}

Quarter next(Quarter quarter) {
  return static_cast<Quarter>((static_cast<unsigned>(quarter) + 1) % kQuarters.size());
}

Instant expiry_date(Quarter quarter, int year) {
  const std::chrono::year y(year);
  internal_check(y.ok(), "a year the calendar can form");
  const month final_month(info(quarter).final_month);
  const sys_days last_day = year_month_day_last(y, month_day_last(final_month));
  // Step back to the Friday on or before the last day.
  const sys_days friday = last_day - (weekday(last_day) - Friday);
  // In seconds the range is ample; the nanosecond Instant holds only about
  // 1678..2261, which is checked before converting.
  const sys_seconds expiry = friday + hours(8);
  constexpr auto kMin = floor<seconds>(Instant::min()) + seconds(1);
  constexpr auto kMax = floor<seconds>(Instant::max());
  internal_check(expiry.time_since_epoch() >= kMin.time_since_epoch() &&
                     expiry.time_since_epoch() <= kMax.time_since_epoch(),
                 "an expiry within the range of Instant");
  return time_point_cast<nanoseconds>(expiry);
}

Quarter find_quarter(Instant t) {
  const int year = year_of(t);
  for (std::size_t i = 0; i < kQuarters.size(); ++i) {
    const Quarter q = static_cast<Quarter>(i);
    if (expiry_date(q, year) > t) return q;
  }
  return Quarter::kMarch;
}

Instant expiry_date_after(Quarter quarter, Instant t) {
  const int year = year_of(t);
  const Instant this_year = expiry_date(quarter, year);
  return t <= this_year ? this_year : expiry_date(quarter, year + 1);
}

Instant upcoming_expiry_date(Instant t) { return expiry_date_after(find_quarter(t), t); }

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

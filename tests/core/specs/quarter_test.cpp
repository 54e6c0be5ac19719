/*
 * Checks the quarterly expiry calendar against its own civil-date arithmetic. Each expiry is the
 * last Friday of March, June, September or December at 08:00, counted in nanoseconds since the
 * epoch. The reference is computed in Int128, so it covers years far outside the int64-nanosecond
 * Instant. The tests confirm that an expiry is the boundary between quarters, that lookups near
 * the ends of the Instant range return WideInstant results, that to_instant narrows exactly at the
 * int64 limits, and that years the calendar cannot form throw InternalError.
 */
#include "specs/quarter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "base/internal_error.h"
#include "support/test_values.h"

namespace zol::specs {
namespace {

using test_values::at;
using namespace std::chrono;

// at(y, m, d, h, mi, s) is an instant built with <chrono>; the expected
// expiries below are computed without it.

// days_from_civil counts days from 1970-01-01 (proleptic Gregorian), by the
// era arithmetic of the civil calendar.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Counts January and February with the previous year, so a leap day falls at the end of the
  // counted year.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// reference_expiry returns the expiry in nanoseconds since the epoch.
Int128 reference_expiry(int quarter, int y) {
  // Quarter index 0 to 3 maps to its last month and that month's last day.
  const unsigned month_of[] = {3, 6, 9, 12};
  const unsigned last_day_of[] = {31, 30, 30, 31};
  // For March 2025, day 31 is a Monday, so the loop below steps back three days to Friday the
  // 28th.
  std::int64_t day = days_from_civil(y, month_of[quarter], last_day_of[quarter]);
  // Weekdays from Sunday 0: 1970-01-01 was a Thursday (4), Friday is 5.
  while (((day % 7 + 7) % 7 + 4) % 7 != 5) --day;
  // The product is converted to Int128 before the nanosecond multiply, because years near plus or
  // minus 32767 overflow int64 nanoseconds.
  return Int128(day * 86400 + 8 * 3600) * 1'000'000'000;
}

// The int64 nanosecond bounds of an Instant, widened for comparison with reference values.
constexpr Int128 kInstantMin = std::numeric_limits<std::int64_t>::min();
constexpr Int128 kInstantMax = std::numeric_limits<std::int64_t>::max();

// Wraps a raw Int128 nanosecond count in a WideInstant, which has no int64 limit.
WideInstant wide(Int128 nanoseconds_since_epoch) {
  return WideInstant(WideInstant::duration(nanoseconds_since_epoch));
}

TEST(Quarter, ExpiryCalendarAgainstAnIndependentComputation) {
  // 1700 to 2260 lies wholly inside the Instant range, so expiry_date returns a plain Instant
  // here.
  for (int y = 1700; y <= 2260; ++y) {
    for (int q = 0; q < 4; ++q) {
      const Instant expiry = expiry_date(static_cast<Quarter>(q), y);
      ASSERT_EQ(expiry.time_since_epoch().count(), reference_expiry(q, y)) << y << " q" << q;
      // The expiry is the boundary of the quarter lookups.
      ASSERT_EQ(find_quarter(expiry - nanoseconds(1)), static_cast<Quarter>(q)) << y;
      // From one nanosecond before an expiry, the next expiry is that same expiry.
      ASSERT_EQ(upcoming_expiry_date(expiry - nanoseconds(1)), expiry) << y;
      // expiry_date_after is inclusive: an instant equal to the expiry returns it.
      ASSERT_EQ(expiry_date_after(static_cast<Quarter>(q), expiry), expiry) << y;
    }
  }
}

TEST(Quarter, WorkedDates) {
  EXPECT_EQ(expiry_date(Quarter::kMarch, 2025), at(2025, 3, 28, 8));
  EXPECT_EQ(expiry_date(Quarter::kJune, 2025), at(2025, 6, 27, 8));
  EXPECT_EQ(expiry_date(Quarter::kSeptember, 2025), at(2025, 9, 26, 8));
  EXPECT_EQ(expiry_date(Quarter::kDecember, 2025), at(2025, 12, 26, 8));
  EXPECT_EQ(expiry_date(Quarter::kJune, 2023), at(2023, 6, 30, 8));  // the last day is a Friday

  const Instant march_expiry = at(2025, 3, 28, 8);
  EXPECT_EQ(expiry_date_after(Quarter::kMarch, march_expiry), march_expiry);
  EXPECT_EQ(expiry_date_after(Quarter::kMarch, march_expiry + seconds(1)), at(2026, 3, 27, 8));
  EXPECT_EQ(expiry_date_after(Quarter::kMarch, march_expiry + nanoseconds(1)), at(2026, 3, 27, 8));

  EXPECT_EQ(find_quarter(at(2025, 3, 28, 7, 59, 59)), Quarter::kMarch);
  // At the expiry instant itself the quarter has already rolled to the next one.
  EXPECT_EQ(find_quarter(march_expiry), Quarter::kJune);
  // After the December expiry, lookups belong to the following year's March.
  EXPECT_EQ(find_quarter(at(2025, 12, 30)), Quarter::kMarch);
  EXPECT_EQ(find_quarter(at(2025, 12, 26, 8)), Quarter::kMarch);
  EXPECT_EQ(find_quarter(at(2026, 1, 1)), Quarter::kMarch);

  EXPECT_EQ(upcoming_expiry_date(at(2025, 12, 30)), at(2026, 3, 27, 8));
  EXPECT_EQ(upcoming_expiry_date(march_expiry), at(2025, 6, 27, 8));
}

TEST(Quarter, TextsLettersAndNext) {
  struct Case {
    std::string_view text;
    Quarter quarter;
    char letter;
    Quarter next;
  };
  // Each quarter has a one-letter code and a successor, with December wrapping to March.
  const Case cases[] = {
      {"March", Quarter::kMarch, 'H', Quarter::kJune},
      {"June", Quarter::kJune, 'M', Quarter::kSeptember},
      {"September", Quarter::kSeptember, 'U', Quarter::kDecember},
      {"December", Quarter::kDecember, 'Z', Quarter::kMarch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_quarter(c.text).value(), c.quarter);
    EXPECT_EQ(quarter_text(c.quarter), c.text);
    EXPECT_EQ(quarter_letter(c.quarter), c.letter);
    EXPECT_EQ(next(c.quarter), c.next);
    const std::string symbol = std::string("ETHF") + c.letter;
    // A futures symbol ending in the quarter letter maps back to that quarter.
    EXPECT_EQ(futures_quarter(primitives::parse_product_symbol(symbol).value()), c.quarter);
  }
  for (std::string_view text : {"march", "Mar", "", "H"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_quarter(text).error().message(),
              "Error parsing string into struct: Invalid quarter");
  }
  // A symbol with no futures quarter gives nullopt, but "ETHFQ" parses as a symbol and then
  // throws, since Q is no quarter letter.
  EXPECT_EQ(futures_quarter(primitives::parse_product_symbol("ETHP").value()), std::nullopt);
  try {
    (void)futures_quarter(primitives::parse_product_symbol("ETHFQ").value());
    ADD_FAILURE() << "ETHFQ has no quarter";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "Invalid quarter");
  }
}

// An Instant spans 1677-09-21..2262-04-11; the calendar itself spans every
// year chrono can form, and only a result that must become an Instant is
// narrowed.
TEST(Quarter, ExpiriesBeyondTheInstantRange) {
  // The years 32767 and -32767 are the ends of chrono's year range; the loops cover both edges of
  // the Instant range.
  std::vector<int> years = {-32767, -1, 0, 1, 1582, 32767};
  for (int y = 1600; y <= 1700; ++y) years.push_back(y);
  for (int y = 2250; y <= 2400; ++y) years.push_back(y);
  for (int y : years) {
    for (int q = 0; q < 4; ++q) {
      const Int128 reference = reference_expiry(q, y);
      const WideInstant expiry = expiry_date(static_cast<Quarter>(q), y);
      ASSERT_TRUE(expiry == wide(reference)) << y << " q" << q;
      const bool fits = reference >= kInstantMin && reference <= kInstantMax;
      // Only results inside the int64 nanosecond range convert to an Instant, and those convert
      // without loss.
      ASSERT_EQ(to_instant(expiry).has_value(), fits) << y << " q" << q;
      if (fits) {
        ASSERT_TRUE(*to_instant(expiry) == expiry);
      }
    }
  }
}

TEST(Quarter, ToInstantKeepsExactlyTheInstantRange) {
  // Both limits themselves convert; one nanosecond past either end does not.
  EXPECT_EQ(to_instant(wide(kInstantMin)), Instant::min());
  EXPECT_EQ(to_instant(wide(kInstantMax)), Instant::max());
  EXPECT_EQ(to_instant(wide(0)), Instant());
  EXPECT_EQ(to_instant(wide(kInstantMin - 1)), std::nullopt);
  EXPECT_EQ(to_instant(wide(kInstantMax + 1)), std::nullopt);
}

// At the first and last Instant the lookups need the March 1677 and June 2262
// expiries, which lie outside the range.
TEST(Quarter, LookupsAtTheEndsOfTheInstantRange) {
  const Instant first = Instant::min();
  // Instant::min falls after the June 1677 expiry, so it is in September's quarter.
  EXPECT_EQ(find_quarter(first), Quarter::kSeptember);
  EXPECT_TRUE(upcoming_expiry_date(first) == wide(reference_expiry(2, 1677)));
  EXPECT_TRUE(expiry_date_after(Quarter::kMarch, first) == wide(reference_expiry(0, 1678)));
  EXPECT_TRUE(expiry_date_after(Quarter::kDecember, first) == wide(reference_expiry(3, 1677)));

  const Instant last = Instant::max();
  EXPECT_EQ(find_quarter(last), Quarter::kJune);
  EXPECT_TRUE(upcoming_expiry_date(last) == wide(reference_expiry(1, 2262)));
  // The June 2262 expiry lies beyond Instant::max, so it exists only as a WideInstant.
  EXPECT_EQ(to_instant(upcoming_expiry_date(last)), std::nullopt);
  EXPECT_TRUE(expiry_date_after(Quarter::kMarch, last) == wide(reference_expiry(0, 2263)));
}

TEST(Quarter, YearsTheCalendarCannotFormAreABrokenInvariant) {
  // 40000 and -40000 would wrap to years chrono can form.
  for (int y : {32768, -32768, 40000, -40000, 65536 + 2025}) {
    SCOPED_TRACE(y);
    // 65536 + 2025 would wrap to 2025 under 16-bit truncation, so a silent wrap would yield a
    // valid-looking date.
    EXPECT_THROW((void)expiry_date(Quarter::kMarch, y), InternalError);
  }
}

}  // namespace
}  // namespace zol::specs

#include "specs/quarter.h"

#include <gtest/gtest.h>

#include "base/internal_error.h"

namespace zol::specs {
namespace {

using namespace std::chrono;

// at(y, m, d, h, mi, s) is an instant built with <chrono>; the expected
// expiries below are computed without it.
Instant at(int y, unsigned m, unsigned d, int h = 0, int mi = 0, int s = 0) {
  return time_point_cast<nanoseconds>(sys_days(year(y) / month(m) / day(d)) + hours(h) +
                                      minutes(mi) + seconds(s));
}

// days_from_civil counts days from 1970-01-01 (proleptic Gregorian), by the
// era arithmetic of the civil calendar.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// reference_expiry returns the expiry in nanoseconds since the epoch.
std::int64_t reference_expiry(int quarter, int y) {
  const unsigned month_of[] = {3, 6, 9, 12};
  const unsigned last_day_of[] = {31, 30, 30, 31};
  std::int64_t day = days_from_civil(y, month_of[quarter], last_day_of[quarter]);
  // Weekdays from Sunday 0: 1970-01-01 was a Thursday (4), Friday is 5.
  while (((day % 7 + 7) % 7 + 4) % 7 != 5) --day;
  return (day * 86400 + 8 * 3600) * 1'000'000'000;
}

TEST(Quarter, ExpiryCalendarAgainstAnIndependentComputation) {
  for (int y = 1700; y <= 2260; ++y) {
    for (int q = 0; q < 4; ++q) {
      const Instant expiry = expiry_date(static_cast<Quarter>(q), y);
      ASSERT_EQ(expiry.time_since_epoch().count(), reference_expiry(q, y)) << y << " q" << q;
      // The expiry is the boundary of the quarter lookups.
      ASSERT_EQ(find_quarter(expiry - nanoseconds(1)), static_cast<Quarter>(q)) << y;
      ASSERT_EQ(upcoming_expiry_date(expiry - nanoseconds(1)), expiry) << y;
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
  EXPECT_EQ(find_quarter(march_expiry), Quarter::kJune);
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
    EXPECT_EQ(futures_quarter(primitives::parse_product_symbol(symbol).value()), c.quarter);
  }
  for (std::string_view text : {"march", "Mar", "", "H"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_quarter(text).error().message(),
              "Error parsing string into struct: Invalid quarter");
  }
  EXPECT_EQ(futures_quarter(primitives::parse_product_symbol("ETHP").value()), std::nullopt);
  try {
    (void)futures_quarter(primitives::parse_product_symbol("ETHFQ").value());
    ADD_FAILURE() << "ETHFQ has no quarter";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "Invalid quarter");
  }
}

TEST(Quarter, YearsOutsideTheInstantRangeAreABrokenInvariant) {
  EXPECT_THROW((void)expiry_date(Quarter::kMarch, 2300), InternalError);
  EXPECT_THROW((void)expiry_date(Quarter::kDecember, 1600), InternalError);
  EXPECT_THROW((void)expiry_date(Quarter::kMarch, 40000), InternalError);
}

}  // namespace
}  // namespace zol::specs

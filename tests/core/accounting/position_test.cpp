/*
 * Checks Position arithmetic: increase, decrease and cross_over with the profit or loss each
 * returns, and the separate functions for profit and loss, average entry price and bankruptcy
 * price. It also covers the failures that must leave a position untouched and the trace and debug
 * events that changes emit. Positions are built from text through make, so their balance and
 * average price are recorded at six decimals, while prices, amounts and results stay full
 * decimals. Each table row copies its fixture, applies one call and compares debug forms, so both
 * the side and the recorded digits are part of each expectation.
 */
#include "accounting/position.h"

#include <gtest/gtest.h>

#include <functional>

#include "accounting_test_support.h"

namespace zol::accounting {

// Failure output shows the debug form.
void PrintTo(const Position& p, std::ostream* os) { *os << debug_form(p); }

namespace {

using namespace testing;

constexpr PositionSide kEmpty = PositionSide::kEmpty;
constexpr PositionSide kLong = PositionSide::kLong;
constexpr PositionSide kShort = PositionSide::kShort;

// Both text values go through amount, so they are truncated to six decimals.
Position make(PositionSide side, std::string_view balance, std::string_view avg) {
  return Position{side, amount(balance), amount(avg)};
}

// Selects which of the three changing functions apply calls, so one table can cover all of them.
enum class Op { kIncrease, kDecrease, kCrossOver };

// apply runs one changing operation and returns its profit or loss.
Decimal apply(Op op, Position& p, Decimal price, Decimal amount) {
  switch (op) {
    case Op::kIncrease: return increase(p, price, amount);
    case Op::kDecrease: return decrease(p, price, amount);
    // Only rows that succeed use kCrossOver; the empty-position error has its own test.
    case Op::kCrossOver: return cross_over(p, price, amount).value();
  }
  // Reached only for a value outside the three enumerators.
  return decimal::kZero;
}

TEST(Position, ChangingOperations) {
  struct Case {
    const char* label;
    Position before;
    Op op;
    const char* price;
    const char* amount;
    Position after;
    const char* pnl;  // exact text: digits and scale
  };
  // For "grow", (100×1 + 110×1)/2 = 105, and for "grow truncates", (105×2 + 115)/3 = 108.3333…,
  // recorded as 108.333333. A long decrease returns (price − avg) × amount, so 90 against 100 for
  // 1 is −10, and the short returns +10. Reaching zero sets the side to empty and keeps the old
  // average; 0.9999999 leaves a balance that records as zero, so it closes too. Going past the
  // balance keeps the side and leaves a negative balance. increase never changes the side, not
  // even from empty. cross_over realises the loss on the whole old balance, for example −20 for 2
  // at 90, flips the side and takes the new price as the average.
  const Case cases[] = {
      {"open long", make(kLong, "0", "0"), Op::kIncrease, "100", "1", make(kLong, "1", "100"), "0"},
      {"open empty", make(kEmpty, "0", "0"), Op::kIncrease, "100", "1", make(kEmpty, "1", "100"),
       "0"},
      {"grow", make(kLong, "1", "100"), Op::kIncrease, "110", "1", make(kLong, "2", "105"), "0"},
      {"grow truncates", make(kLong, "2", "105"), Op::kIncrease, "115", "1",
       make(kLong, "3", "108.333333"), "0"},
      {"empty takes the price", make(kEmpty, "5", "100"), Op::kIncrease, "1.23456789", "1",
       make(kEmpty, "6", "1.234567"), "0"},
      {"shrink long", make(kLong, "2", "100"), Op::kDecrease, "90", "1", make(kLong, "1", "100"),
       "-10"},
      {"shrink short", make(kShort, "2", "100"), Op::kDecrease, "90", "1",
       make(kShort, "1", "100"), "10"},
      {"close", make(kLong, "2", "100"), Op::kDecrease, "90", "2", make(kEmpty, "0", "100"), "-20"},
      {"dust closes", make(kLong, "1", "100"), Op::kDecrease, "90", "0.9999999",
       make(kEmpty, "0", "100"), "-9.9999990"},
      {"past the balance", make(kShort, "1", "100"), Op::kDecrease, "100.5", "3",
       make(kShort, "-2", "100"), "-1.5"},
      {"shrink empty", make(kEmpty, "2", "100"), Op::kDecrease, "90", "1.50",
       make(kEmpty, "0.5", "100"), "0.00"},
      {"turn over", make(kLong, "2", "100"), Op::kCrossOver, "90", "5", make(kShort, "3", "90"),
       "-20"},
      {"turn over short", make(kShort, "2", "100"), Op::kCrossOver, "90.1234567", "2.5",
       make(kLong, "0.5", "90.123456"), "19.7530866"},
      {"turn over to zero", make(kLong, "2", "100"), Op::kCrossOver, "90", "2",
       make(kShort, "0", "90"), "-20"},
      {"turn over short of the balance", make(kLong, "2", "100"), Op::kCrossOver, "90", "1",
       make(kShort, "-1", "90"), "-20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Position p = c.before;
    const Decimal pnl = apply(c.op, p, dec(c.price), dec(c.amount));
    EXPECT_EQ(debug_form(p), debug_form(c.after));
    // The result is compared as text, so its scale matters: 0.00 and -9.9999990 keep the trailing
    // zeros of their products.
    EXPECT_EQ(text(pnl), c.pnl);
  }
}

TEST(Position, ProfitAndLossKeepEveryDigit) {
  struct Case {
    PositionSide side;
    const char* avg;
    const char* ref;
    const char* amount;
    const char* per_unit;
    const char* total;
  };
  // Per unit, the result is ref − avg for long, avg − ref for short and 0 for empty. The total
  // multiplies that by the amount without truncating, for example 9.75 × 0.1234567 = 1.203702825.
  // For empty, the zero product keeps the amount's sign and scale, hence −0.00.
  const Case cases[] = {
      {kLong, "100", "90.25", "3", "-9.75", "-29.25"},
      {kShort, "100", "90.25", "0.1234567", "9.75", "1.203702825"},
      {kLong, "0.000001", "0.0000001", "0.0000001", "-0.0000009", "-0.00000000000009"},
      {kEmpty, "100", "1e6", "7", "0", "0"},
      {kEmpty, "100", "5", "-1.25", "0", "-0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.avg) + " " + c.ref);
    EXPECT_EQ(text(avg_pnl(c.side, dec(c.avg), dec(c.ref))), c.per_unit);
    EXPECT_EQ(text(unrealized_pnl(c.side, dec(c.avg), dec(c.ref), dec(c.amount))), c.total);
  }
}

TEST(Position, AverageEntryPrice) {
  // Two products, their sum, the size, then one rounded quotient.
  EXPECT_EQ(text(calculate_avg_entry_price(make(kLong, "3", "108.333333"), dec("0.1234567"),
                                           dec("7.654321"))),
            "30.592749759595257173122529347");
  // The new size 0.666667 + 0.333333 is exactly 1, so the quotient is just the sum of the
  // products, 0.3333335 + 0.333333 = 0.6666665.
  EXPECT_EQ(text(calculate_avg_entry_price(make(kShort, "0.666667", "0.5"), dec("1"),
                                           dec("0.333333"))),
            "0.6666665");
  // For an empty position the price comes back as given, untruncated, whatever the balance.
  EXPECT_EQ(text(calculate_avg_entry_price(make(kEmpty, "3", "9"), dec("7.1234567"), dec("0"))),
            "7.1234567");
}

TEST(Position, BankruptcyPrice) {
  struct Case {
    Position position;
    const char* mark;
    const char* total_value;
    const char* expected;
  };
  // Long is mark − total_value / balance and short is mark + total_value / balance, so 100 − 50/2
  // = 75 and 100 + 50/2 = 125. The quotient keeps full precision and is rounded at its last digit,
  // as in 96.666…67. A negative total_value raises a long's price: 100.5 − (−2/4) = 101.0.
  const Case cases[] = {
      {make(kLong, "2", "1"), "100", "50", "75"},
      {make(kShort, "2", "1"), "100", "50", "125"},
      {make(kLong, "3", "1"), "100", "10", "96.66666666666666666666666667"},
      {make(kShort, "3", "1"), "100", "10", "103.33333333333333333333333333"},
      {make(kLong, "4", "1"), "100.5", "-2", "101.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(debug_form(c.position));
    EXPECT_EQ(text(bankruptcy_price(c.position, dec(c.mark), dec(c.total_value))), c.expected);
  }
}

TEST(Position, FailuresLeaveThePositionUnchanged) {
  // The largest integer the decimal type holds; rows add, subtract or multiply against it to force
  // an overflow.
  const std::string max = "79228162514264337593543950335";
  struct Case {
    const char* label;
    Position position;
    std::function<void(Position&)> call;
    const char* message;
  };
  // "zero size" and "cancelling size" divide by a new size of 0 + 0 and 2 + (−2). "bankrupt
  // quotient" divides the maximum by a balance of 0.000001. An empty position is refused before
  // any arithmetic.
  const Case cases[] = {
      {"zero size", make(kLong, "0", "0"), [](Position& p) { increase(p, dec("100"), dec("0")); },
       "Division by zero"},
      {"cancelling size", make(kShort, "2", "10"),
       [](Position& p) { increase(p, dec("100"), dec("-2")); }, "Division by zero"},
      {"product", make(kLong, "1", "1"),
       [&](Position& p) { increase(p, dec(max), dec("10")); }, "Multiplication overflowed"},
      {"size sum", make(kEmpty, "79228162514264337593543.950335", "1"),
       [&](Position& p) { increase(p, dec("1"), dec(max)); }, "Addition overflowed"},
      {"size difference", make(kEmpty, "79228162514264337593543.950335", "1"),
       [&](Position& p) { decrease(p, dec("1"), dec("-" + max)); }, "Subtraction overflowed"},
      {"pnl", make(kLong, "1", "1"), [&](Position& p) { decrease(p, dec("-" + max), dec("1")); },
       "Subtraction overflowed"},
      {"bankrupt empty", make(kEmpty, "2", "100"),
       [](Position& p) { (void)bankruptcy_price(p, dec("100"), dec("50")); },
       "Bankruptcy price not applicable to empty position"},
      {"bankrupt without size", make(kLong, "0", "100"),
       [](Position& p) { (void)bankruptcy_price(p, dec("100"), dec("50")); }, "Division by zero"},
      {"bankrupt quotient", make(kShort, "0.000001", "100"),
       [&](Position& p) { (void)bankruptcy_price(p, dec("100"), dec(max)); },
       "Division overflowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Position p = c.position;
    EXPECT_EQ(internal_error_text([&] { c.call(p); }), c.message);
    // Position equality compares recorded values, so this shows that no field was written before
    // the throw.
    EXPECT_EQ(p, c.position);
  }
}

TEST(Position, CrossOverEmptyIsAnError) {
  Position p = make(kEmpty, "2", "100");
  // cross_over reports an empty position as an Other error result and leaves p unchanged.
  const Result<Decimal> r = cross_over(p, dec("90"), dec("5"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind(), ErrorKind::kOther);
  EXPECT_EQ(r.error().message(), "Cannot cross over empty position");
  EXPECT_EQ(p, make(kEmpty, "2", "100"));
  // cross_over_expecting_success turns that same error into an InternalError whose text includes
  // the error's debug form.
  EXPECT_EQ(internal_error_text(
                [&] { (void)cross_over_expecting_success(p, dec("90"), dec("5")); }),
            "Unexpected error result: Other(\"Cannot cross over empty position\")");
  EXPECT_EQ(p, make(kEmpty, "2", "100"));
}

TEST(Position, RecordSurface) {
  EXPECT_EQ(debug_form(make(kEmpty, "0", "0")),
            "Position { side: None, balance: UnscaledI128(0), avg_entry_price: UnscaledI128(0) }");
  EXPECT_EQ(debug_form(make(kShort, "-1.5", "2.000001")),
            "Position { side: Short, balance: UnscaledI128(-1.5), "
            "avg_entry_price: UnscaledI128(2.000001) }");
  // A long whose balance records as zero (0.0000009 truncates to 0) is void even with a nonzero
  // average, while an empty side with a balance of 0.000001 is not, so the side alone does not
  // decide it.
  EXPECT_TRUE(is_void(make(kLong, "0.0000009", "5")));
  EXPECT_FALSE(is_void(make(kEmpty, "0.000001", "0")));
  // Equality is by recorded value, so 1.50 and 1.5 are the same.
  EXPECT_EQ(make(kLong, "1.50", "2"), make(kLong, "1.5", "2.0"));
  EXPECT_NE(make(kLong, "1", "2"), make(kShort, "1", "2"));
}

// The exact log text is fixed here. increase traces its average computation with the untruncated
// quotient (200 + 110)/3 = 103.333…. decrease then takes the balance of 3 down by 3 and logs the
// close at debug level.
TEST(Position, DiagnosticEvents) {
  CapturedEvents captured;
  Position p = make(kLong, "2", "100");
  increase(p, dec("110"), dec("1.0"));
  decrease(p, dec("1"), dec("3"));
  EXPECT_EQ(captured.events(),
            (std::vector<std::string>{
                "trace: Avg entry px: ((100 * 2) (110 + 1.0)) = 103.33333333333333333333333333",
                "debug: balance is zero, closing position"}));
}

}  // namespace
}  // namespace zol::accounting

/*
 * Implements position arithmetic: per-unit and total profit, average entry price, growth,
 * shrinkage, turning over to the other side, and bankruptcy price. increase, decrease and
 * cross_over record each new value with UnscaledI128::record into locals before any assignment. A
 * throw from checked arithmetic therefore happens before the position is touched.
 * cross_over_expecting_success wraps cross_over and turns its only error into an internal failure.
 */
#include "accounting/position.h"

#include "base/debug_format.h"
#include "base/internal_error.h"
#include "base/log.h"
#include "decimal/checked.h"
#include "decimal/format.h"

namespace zol::accounting {
namespace {

using decimal::checked_add;
using decimal::checked_div;
using decimal::checked_mul;
using decimal::checked_sub;

}  // namespace

std::string debug_form(PositionSide side) {
  switch (side) {
    case PositionSide::kEmpty: return "None";
    case PositionSide::kLong: return "Long";
    case PositionSide::kShort: return "Short";
  }
  // Reached only when the enum holds a value outside its three enumerators, since each listed case
  // returns.
  internal_failure("PositionSide holds an unknown discriminant");
}

Decimal avg_pnl(PositionSide side, Decimal avg_entry_price, Decimal ref_price) {
  switch (side) {
    case PositionSide::kLong: return checked_sub(ref_price, avg_entry_price);
    case PositionSide::kShort: return checked_sub(avg_entry_price, ref_price);
    case PositionSide::kEmpty: return decimal::kZero;
  }
  internal_failure("PositionSide holds an unknown discriminant");
}

Decimal unrealized_pnl(PositionSide side, Decimal avg_entry_price, Decimal ref_price,
                       Decimal amount) {
  return checked_mul(avg_pnl(side, avg_entry_price, ref_price), amount);
}

Decimal calculate_avg_entry_price(const Position& position, Decimal price, Decimal amount) {
  // For an Empty position the stored average and balance are not read at all.
  if (position.side == PositionSide::kEmpty) return price;
  const Decimal avg = position.avg_entry_price.value();
  const Decimal balance = position.balance.value();
  // Example: average 100 and balance 1, adding 1 at 200: held 100, added 200, cost 300, size 2,
  // result 150.
  const Decimal held = checked_mul(avg, balance);
  const Decimal added = checked_mul(price, amount);
  const Decimal cost = checked_add(held, added);
  const Decimal size = checked_add(balance, amount);
  const Decimal result = checked_div(cost, size);
  if (log::enabled(log::Level::kTrace)) {
    log::trace("Avg entry px: ((", decimal::to_string(avg), " * ", decimal::to_string(balance),
               ") (", decimal::to_string(price), " + ", decimal::to_string(amount), ")) = ",
               decimal::to_string(result));
  }
  return result;
}

Decimal increase(Position& position, Decimal price, Decimal amount) {
  // Both values are computed before either store, so a throw from the division or addition leaves
  // the position as it was.
  const UnscaledI128 avg = UnscaledI128::record(calculate_avg_entry_price(position, price, amount));
  const UnscaledI128 balance =
      UnscaledI128::record(checked_add(position.balance.value(), amount));
  position.avg_entry_price = avg;
  position.balance = balance;
  return decimal::kZero;
}

Decimal decrease(Position& position, Decimal price, Decimal amount) {
  // The profit uses the current average entry price, which decrease never changes. Example: Long
  // at average 100, reducing by 1 at 120 realises 1 * 20 = 20.
  const Decimal pnl =
      checked_mul(amount, avg_pnl(position.side, position.avg_entry_price.value(), price));
  const UnscaledI128 balance =
      UnscaledI128::record(checked_sub(position.balance.value(), amount));
  position.balance = balance;
  // The recorded balance is tested, so a remainder that truncates to zero at 6 places also closes
  // the position.
  if (balance.value().is_zero()) {
    position.side = PositionSide::kEmpty;
    log::debug("balance is zero, closing position");
  }
  return pnl;
}

Result<Decimal> cross_over(Position& position, Decimal price, Decimal amount) {
  // Profit is taken on the whole old balance before the side flips. Example: Long 2 at 100,
  // crossing with 5 at 90: pnl (90 - 100) * 2 = -20, then Short 3 at 90.
  const Decimal pnl = unrealized_pnl(position.side, position.avg_entry_price.value(), price,
                                     position.balance.value());
  PositionSide flipped;
  switch (position.side) {
    case PositionSide::kLong: flipped = PositionSide::kShort; break;
    case PositionSide::kShort: flipped = PositionSide::kLong; break;
    case PositionSide::kEmpty:
      return std::unexpected(Error::other("Cannot cross over empty position"));
    default: internal_failure("PositionSide holds an unknown discriminant");
  }
  const UnscaledI128 balance =
      UnscaledI128::record(checked_sub(amount, position.balance.value()));
  const UnscaledI128 avg = UnscaledI128::record(price);
  position.side = flipped;
  position.balance = balance;
  position.avg_entry_price = avg;
  return pnl;
}

Decimal cross_over_expecting_success(Position& position, Decimal price, Decimal amount) {
  Result<Decimal> pnl = cross_over(position, price, amount);
  if (!pnl) {
    // cross_over reports only `Other` errors, whose debug form is the
    // variant name around the quoted text.
    internal_check(pnl.error().kind() == ErrorKind::kOther, "cross_over reports Other errors");
    // The check above ensures the hand-built debug form names the right variant.
    internal_failure("Unexpected error result: Other(" + debug_quote(pnl.error().message()) + ")");
  }
  return *pnl;
}

Decimal bankruptcy_price(const Position& position, Decimal mark_price,
                         Decimal account_total_value) {
  Decimal sign;
  switch (position.side) {
    case PositionSide::kLong: sign = decimal::kOne; break;
    case PositionSide::kShort: sign = decimal::negate(decimal::kOne); break;
    case PositionSide::kEmpty:
      internal_failure("Bankruptcy price not applicable to empty position");
    default: internal_failure("PositionSide holds an unknown discriminant");
  }
  // Example: balance 2, mark 100, account value 50: q 25; Long gives 100 - 25 = 75, Short gives
  // 100 + 25 = 125.
  const Decimal q = checked_div(account_total_value, position.balance.value());
  const Decimal s = checked_mul(sign, q);
  return checked_sub(mark_price, s);
}

}  // namespace zol::accounting

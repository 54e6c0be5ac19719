// Positions: what one strategy holds in one market, and their arithmetic.
//
// A position has a side, a size (`balance`, in units of the market's
// underlying) and the average price at which that size was entered. The
// functions below give its profit and loss at a reference price, grow it
// (new average entry price), shrink it (realised profit or loss), turn it
// over to the other side in one step, and give the price at which the
// strategy's collateral would be exhausted.
//
// Every participant of the exchange must get the same digits, so each
// formula is written with a fixed operand order and normalises only where
// stated: values stored into a position pass through the recorded-amount
// step (UnscaledI128::record: 6 places, truncated, normalised, capped);
// values returned to the caller (profit and loss, bankruptcy price) keep
// every digit the decimal arithmetic produced.
//
// Arithmetic the decimal type cannot represent is a broken invariant and
// throws InternalError with the messages of decimal/checked.h.
// Operations that change a position compute into locals and commit at the
// end: after any failure the position is unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "base/error.h"
#include "base/record.h"
#include "decimal/recorded.h"
#include "decimal/value.h"

namespace zol::accounting {

using decimal::Decimal;
using decimal::UnscaledI128;

// The side of a position; the value is the discriminant (leaf encoding,
// Python int()).
enum class PositionSide : std::uint8_t {
  kEmpty = 0,  // holds nothing in the market
  kLong = 1,   // gains when the price rises
  kShort = 2,  // gains when the price falls
};

// debug_form returns the side's name inside a Position's debug form:
// "None", "Long" or "Short".
std::string debug_form(PositionSide side);

struct Position {
  PositionSide side = PositionSide::kEmpty;
  // Non-negative in normal use; nothing here enforces it.
  UnscaledI128 balance;
  UnscaledI128 avg_entry_price;

  static constexpr std::string_view kRecordName = "Position";
  static constexpr auto kFields = std::tuple{Field{"side", &Position::side},
                                             Field{"balance", &Position::balance},
                                             Field{"avg_entry_price", &Position::avg_entry_price}};
  // Recorded amounts are normalised, so equal representations mean equal
  // values.
  friend bool operator==(const Position&, const Position&) = default;
};

// is_void is true when the balance is zero; the side is not consulted.
inline bool is_void(const Position& position) { return position.balance.value().is_zero(); }

// avg_pnl returns the profit or loss per unit at `ref_price`:
// Long ref_price - avg_entry_price, Short avg_entry_price - ref_price,
// Empty zero (scale 0).
Decimal avg_pnl(PositionSide side, Decimal avg_entry_price, Decimal ref_price);

// unrealized_pnl returns avg_pnl(side, avg_entry_price, ref_price) * amount.
Decimal unrealized_pnl(PositionSide side, Decimal avg_entry_price, Decimal ref_price,
                       Decimal amount);

// calculate_avg_entry_price returns the average entry price after adding
// `amount` at `price`: `price` itself for an Empty position, otherwise
// ((avg_entry_price * balance) + (price * amount)) / (balance + amount),
// evaluated in exactly that order. Not normalised. A zero `balance + amount`
// on a non-Empty position throws "Division by zero".
Decimal calculate_avg_entry_price(const Position& position, Decimal price, Decimal amount);

// increase adds `amount` at `price`: avg_entry_price := recorded
// calculate_avg_entry_price, then balance := recorded (balance + amount).
// The side is never changed (a caller opening a position sets it). Returns
// the realised profit or loss, which is always zero (scale 0).
Decimal increase(Position& position, Decimal price, Decimal amount);

// decrease removes `amount` at `price` and returns the realised profit or
// loss, amount * avg_pnl(side, avg_entry_price, price). balance := recorded
// (balance - amount); when that is zero the side becomes Empty.
// avg_entry_price is kept. Nothing compares `amount` with the balance: a
// larger amount leaves a negative balance on the same side.
Decimal decrease(Position& position, Decimal price, Decimal amount);

// cross_over closes the whole position at `price` and opens the remainder
// of `amount` on the other side. Returns the realised profit or loss,
// unrealized_pnl(side, avg_entry_price, price, balance) (computed first);
// then the side flips, balance := recorded (amount - balance) and
// avg_entry_price := recorded price. An amount not above the balance is not
// refused (it leaves a zero or negative balance).
// Error: an Empty position gives the `Other` error
// "Cannot cross over empty position" and is left unchanged.
[[nodiscard]] Result<Decimal> cross_over(Position& position, Decimal price, Decimal amount);

// cross_over_expecting_success is cross_over for callers to whom its error
// is a broken invariant (the Python method): the error throws InternalError
// "Unexpected error result: " followed by the error's debug form,
// `Other("Cannot cross over empty position")`.
Decimal cross_over_expecting_success(Position& position, Decimal price, Decimal amount);

// bankruptcy_price returns mark_price - sign * (account_total_value /
// balance), sign being the decimal 1 for Long and -1 for Short: the price
// at which the account's value would reach zero if this position moved
// alone. Throws InternalError "Bankruptcy price not applicable to empty
// position" for an Empty position, "Division by zero" for a zero balance.
Decimal bankruptcy_price(const Position& position, Decimal mark_price,
                         Decimal account_total_value);

// debug_form returns `Position { side: Long, balance: UnscaledI128(1),
// avg_entry_price: UnscaledI128(100) }`.
inline std::string debug_form(const Position& position) { return record_debug_form(position); }

}  // namespace zol::accounting

// Trading fees: what the maker or the taker side of a fill owes.
//
// The rates are plain fractions of the notional despite their names
// (0.002 is 0.2 %), fixed for every participant.
#pragma once

#include <cstdint>
#include <string>

#include "decimal/value.h"

namespace zol::accounting {

using decimal::Decimal;

// The side of a trade; the value is the discriminant.
enum class TradeSide : std::uint8_t {
  kMaker = 0,
  kTaker = 1,
};

// debug_form returns "Maker" or "Taker".
std::string debug_form(TradeSide side);

inline constexpr Decimal kMakerFeeBps = Decimal::from_parts_unchecked(0, 0, false);
inline constexpr Decimal kTakerFeeBps = Decimal::from_parts_unchecked(2, 3, false);

// fee_rate returns kMakerFeeBps or kTakerFeeBps.
constexpr Decimal fee_rate(TradeSide side) {
  return side == TradeSide::kTaker ? kTakerFeeBps : kMakerFeeBps;
}

// trading_fee returns (amount * price) * fee_rate(side) as computed, not
// normalised: amount 1.5 at price 2000 costs the taker 6.0000. Throws
// InternalError "Multiplication overflowed" when a product leaves the
// decimal type.
Decimal trading_fee(TradeSide side, Decimal amount, Decimal price);

}  // namespace zol::accounting

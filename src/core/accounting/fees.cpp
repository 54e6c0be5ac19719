/*
 * Computes a fill's fee as notional times the side's fixed rate, logging the steps when tracing is
 * on; debug_form supplies the side name for that log line.
 */
#include "accounting/fees.h"

#include "base/internal_error.h"
#include "base/log.h"
#include "decimal/checked.h"
#include "decimal/format.h"

namespace zol::accounting {

std::string debug_form(TradeSide side) {
  switch (side) {
    case TradeSide::kMaker: return "Maker";
    case TradeSide::kTaker: return "Taker";
  }
  internal_failure("TradeSide holds an unknown discriminant");
}

Decimal trading_fee(TradeSide side, Decimal amount, Decimal price) {
  const Decimal notional = decimal::checked_mul(amount, price);
  const Decimal rate = fee_rate(side);
  const Decimal fee = decimal::checked_mul(notional, rate);
  // The check keeps the three decimal-to-text conversions off the path when tracing is off.
  if (log::enabled(log::Level::kTrace)) {
    log::trace("Calculating ", debug_form(side), " fee - Notional: ", decimal::to_string(notional),
               " * Rate: ", decimal::to_string(rate), " = ", decimal::to_string(fee));
  }
  return fee;
}

}  // namespace zol::accounting

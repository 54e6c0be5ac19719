/*
 * Holds up to two token amounts in a small fixed array searched linearly, with helpers that
 * compare, sum, print and build balances. Balance::insert and Balance::assign both locate the
 * entry with index_of and grow through append, which throws at the limit; only insert removes an
 * entry, when given zero. The symbol-based functions resolve a TokenSymbol to its address through
 * the process's operator context and record the Decimal as an UnscaledI128 before changing the
 * balance.
 */
#include "accounting/balance.h"

#include <algorithm>

#include "base/internal_error.h"
#include "context/application_context.h"
#include "context/token_addresses.h"
#include "decimal/checked.h"

namespace zol::accounting {

std::size_t Balance::index_of(const TokenAddress& address) const {
  // Linear scan over at most two entries; the returned size_ is the not-found marker.
  std::size_t i = 0;
  while (i < size_ && entries_[i].address != address) ++i;
  return i;
}

std::optional<UnscaledI128> Balance::find(const TokenAddress& address) const {
  const std::size_t i = index_of(address);
  if (i == size_) return std::nullopt;
  return entries_[i].amount;
}

void Balance::append(const TokenAddress& address, UnscaledI128 amount) {
  if (size_ == kMaxBalanceEntries) {
    internal_failure("collaterals limit exceeded: a balance holds at most " +
                     std::to_string(kMaxBalanceEntries) + " tokens");
  }
  entries_[size_] = BalanceEntry{address, amount};
  ++size_;
}

std::optional<UnscaledI128> Balance::insert(const TokenAddress& address, UnscaledI128 amount) {
  const std::size_t i = index_of(address);
  if (!amount.value().is_zero()) {
    // Replacing keeps the entry's position, and std::exchange hands back the old amount.
    if (i < size_) return std::exchange(entries_[i].amount, amount);
    append(address, amount);
    return std::nullopt;
  }
  // A zero amount for an absent token leaves the balance unchanged.
  if (i == size_) return std::nullopt;
  const UnscaledI128 previous = entries_[i].amount;
  // Removal moves the last entry into the freed place, as the stored order
  // (and so the leaf encoding) of every other participant does.
  entries_[i] = entries_[size_ - 1];
  // The vacated last slot is reset to a default entry, so slots past size_ keep their default
  // value; when i is the last index, the move above copies the entry onto itself first. Example:
  // [A, B] with A set to zero becomes [B].
  entries_[size_ - 1] = BalanceEntry{};
  --size_;
  return previous;
}

void Balance::assign(const TokenAddress& address, UnscaledI128 amount) {
  const std::size_t i = index_of(address);
  if (i < size_) {
    // Unlike insert, a zero amount is stored as it is.
    entries_[i].amount = amount;
  } else {
    append(address, amount);
  }
}

bool same_holdings(const Balance& a, const Balance& b) {
  if (a.size() != b.size()) return false;
  // Addresses are unique within a balance, so matching every entry of `a`
  // in `b` is set equality.
  return std::ranges::all_of(a.entries(), [&b](const BalanceEntry& entry) {
    // Example: [(A, 1), (B, 2)] and [(B, 2), (A, 1)] are the same holdings; [(A, 1)] and [(A, 2)]
    // are not.
    return b.find(entry.address) == entry.amount;
  });
}

bool all_zero(const Balance& balance) {
  return std::ranges::all_of(balance.entries(),
                             [](const BalanceEntry& e) { return e.amount.value().is_zero(); });
}

Decimal total_value(const Balance& balance) {
  Decimal sum = decimal::kZero;
  for (const BalanceEntry& entry : balance.entries())
    sum = decimal::checked_add(sum, entry.amount.value());
  return sum;
}

std::vector<Decimal> amounts(const Balance& balance) {
  std::vector<Decimal> out;
  out.reserve(balance.size());
  for (const BalanceEntry& entry : balance.entries()) out.push_back(entry.amount.value());
  return out;
}

std::string debug_form(const Balance& balance) {
  std::string out = "Balance([";
  bool first = true;
  for (const BalanceEntry& entry : balance.entries()) {
    if (!first) out += ", ";
    first = false;
    out.append("(").append(primitives::debug_form(entry.address)).append(", ");
    out.append(decimal::debug_form(entry.amount)).append(")");
  }
  return out + "])";
}

TokenAddress collateral_address(TokenSymbol symbol) {
  return context::token_address(context::app_context(), symbol);
}

Balance single_balance(Decimal amount, TokenSymbol symbol) {
  Balance balance;
  // assign keeps zero, so a zero amount still gives a balance with one entry.
  balance.assign(collateral_address(symbol), UnscaledI128::record(amount));
  return balance;
}

Result<Balance> new_from_many(std::span<const std::pair<TokenSymbol, Decimal>> amounts) {
  if (amounts.empty()) {
    return std::unexpected(Error::other("Cannot create balance with no collateral addresses"));
  }
  Balance balance;
  // A pair whose token address is already present replaces that amount in its first position: [(X,
  // 1), (Y, 2), (X, 3)] gives [(X, 3), (Y, 2)]. A third distinct address throws from append.
  for (const auto& [symbol, amount] : amounts)
    balance.assign(collateral_address(symbol), UnscaledI128::record(amount));
  return balance;
}

Decimal amount_of(const Balance& balance, TokenSymbol symbol) {
  const std::optional<UnscaledI128> held = balance.find(collateral_address(symbol));
  return held ? held->value() : decimal::kZero;
}

void insert(Balance& balance, TokenSymbol symbol, Decimal amount) {
  (void)balance.insert(collateral_address(symbol), UnscaledI128::record(amount));
}

// The balance is taken by value, so the caller's balance stays unchanged.
Balance updated(Balance balance, TokenSymbol symbol, Decimal amount) {
  insert(balance, symbol, amount);
  return balance;
}

}  // namespace zol::accounting

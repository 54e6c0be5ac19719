// Balance: the per-token amounts a strategy, the insurance fund or an
// insurance-fund contribution holds.
//
// A balance is an ordered list of at most two (token address, recorded
// amount) entries with distinct addresses. The order is the order of
// insertion, except that removing an entry moves the last entry into the
// freed place; the leaf encoding walks the entries in this stored order, so
// every participant must build them in the same order.
//
// Two ways of adding an amount, with different rules for zero:
//   insert  the update rule: a zero amount removes the token's entry (or
//           does nothing), a non-zero one replaces in place or appends.
//   assign  the building rule (constructor, new_from_many, leaf decoding):
//           replaces in place or appends, and keeps zero amounts.
// A third distinct address is a broken invariant either way: InternalError
// whose message begins "collaterals limit exceeded".
//
// Balances have no operator==: records compare them as sets of holdings
// (same_holdings), while the leaf encoding depends on the stored order
// (entries()). Say which one you mean.
//
// The functions taking a TokenSymbol look its address up in the process's
// operator context (context::app_context), which may throw InternalError
// when the context cannot be initialised.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "decimal/recorded.h"
#include "decimal/value.h"
#include "primitives/byte_values.h"
#include "primitives/token_symbol.h"

namespace zol::accounting {

using decimal::Decimal;
using decimal::UnscaledI128;
using primitives::TokenAddress;
using primitives::TokenSymbol;

struct BalanceEntry {
  TokenAddress address;
  UnscaledI128 amount;
  friend bool operator==(const BalanceEntry&, const BalanceEntry&) = default;
};

inline constexpr std::size_t kMaxBalanceEntries = 2;

class Balance {
 public:
  // The default balance is empty.
  Balance() = default;

  bool operator==(const Balance&) const = delete;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // entries returns the entries in stored order; valid until the balance
  // changes.
  std::span<const BalanceEntry> entries() const { return {entries_.data(), size_}; }

  // find returns the amount held for `address`, if any.
  std::optional<UnscaledI128> find(const TokenAddress& address) const;

  // insert applies the update rule (header comment) and returns the amount
  // previously held for `address`, if any.
  std::optional<UnscaledI128> insert(const TokenAddress& address, UnscaledI128 amount);

  // assign applies the building rule (header comment).
  void assign(const TokenAddress& address, UnscaledI128 amount);

 private:
  // index_of returns the position of `address`, or size_ when absent.
  std::size_t index_of(const TokenAddress& address) const;
  // append adds an entry at the end; a full balance throws InternalError.
  void append(const TokenAddress& address, UnscaledI128 amount);

  std::array<BalanceEntry, kMaxBalanceEntries> entries_{};  // [0, size_) in use
  std::uint8_t size_ = 0;
};

// same_holdings is true when both balances hold the same tokens with equal
// amounts, in any order. This is the equality of the records holding them.
bool same_holdings(const Balance& a, const Balance& b);

// all_zero is true when every amount is zero (an empty balance included).
bool all_zero(const Balance& balance);

// total_value returns the sum of all amounts in stored order, starting from
// zero (scale 0), whatever their tokens. Throws InternalError "Addition
// overflowed" when the sum leaves the decimal type.
Decimal total_value(const Balance& balance);

// amounts returns the amounts in stored order.
std::vector<Decimal> amounts(const Balance& balance);

// debug_form returns `Balance([(TokenAddress(0x…), UnscaledI128(5)), …])`.
std::string debug_form(const Balance& balance);

// --- by token symbol (process operator context) ---------------------------

// collateral_address returns the token address of `symbol` in the process's
// operator context.
TokenAddress collateral_address(TokenSymbol symbol);

// single_balance returns a balance holding one entry, the recorded `amount`
// of `symbol`'s token, zero included.
Balance single_balance(Decimal amount, TokenSymbol symbol);

// new_from_many builds a balance from (symbol, amount) pairs in the given
// order by the building rule, each amount recorded. Error: an empty list is
// the `Other` error "Cannot create balance with no collateral addresses".
[[nodiscard]] Result<Balance> new_from_many(
    std::span<const std::pair<TokenSymbol, Decimal>> amounts);

// amount_of returns the amount held for `symbol`'s token, or zero (scale 0)
// when there is none.
Decimal amount_of(const Balance& balance, TokenSymbol symbol);

// insert is Balance::insert with `symbol`'s token and the recorded `amount`;
// the previously held amount is discarded.
void insert(Balance& balance, TokenSymbol symbol, Decimal amount);

// updated returns a copy of `balance` after insert(symbol, amount); the
// amount is the token's new total, not an increment.
Balance updated(Balance balance, TokenSymbol symbol, Decimal amount);

}  // namespace zol::accounting

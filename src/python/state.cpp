// zol_python.common.state: the verified-state items and the state tree.
//
// The accounting records never change from their own methods: arithmetic and
// balance updates return new objects, and only property setters and item
// assignment change a record in place.
#include "state.h"

#include <tuple>
#include <utility>
#include <vector>

#include "accounting.h"
#include "bind/class_builder.h"
#include "decimal.h"
#include "enums.h"
#include "exceptions.h"
#include "item_surface.h"
#include "specs.h"
#include "state_members.h"
#include "submodules.h"
#include "token_symbol.h"

namespace zol::py {

using accounting::Balance;
using accounting::InsuranceFund;
using accounting::InsuranceFundContribution;
using accounting::Position;
using accounting::Price;
using accounting::ReferralAddress;
using accounting::Strategy;
using accounting::StrategyId;
using accounting::Trader;
using decimal::Decimal;
using decimal::UnscaledI128;
using primitives::TokenSymbol;

// Conversion happens in two stages. A non-str object fails inside the string_view converter and
// that error is passed on unchanged. Text the core parser rejects becomes a core failure, which
// state.h documents as ZolCommonError.
Converted<ReferralAddress> Converter<ReferralAddress>::from_py(PyObject* obj) {
  Converted<std::string_view> text = Converter<std::string_view>::from_py(obj);
  if (!text) return std::unexpected(std::move(text.error()));
  zol::Result<ReferralAddress> address = accounting::parse_referral_address(*text);
  if (!address) return std::unexpected(core_failure(address.error()));
  return *address;
}

namespace {

// Token amounts given as a dict from TokenSymbol to Decimal instances, in
// the dict's own iteration order.
struct TokenAmounts {
  // The pairs hold already-converted values, copied out of the dict, so nothing here refers back
  // to the Python objects once conversion ends.
  std::vector<std::pair<TokenSymbol, Decimal>> entries;
};

}  // namespace

template <>
struct Converter<TokenAmounts> {
  // kTypeName goes into the wrong_type message, and kArgAnnotation is the annotation shown for the
  // argument.
  static constexpr const char* kTypeName = "dict";
  static constexpr const char* kArgAnnotation = "dict[TokenSymbol, Decimal]";
  // Runs no Python code (type checks and copies only), so the dict cannot
  // change while it is walked.
  static Converted<TokenAmounts> from_py(PyObject* obj) {
    if (!PyDict_Check(obj)) return std::unexpected(wrong_type(obj, kTypeName));
    TokenAmounts out;
    // PyDict_GET_SIZE is never negative, so the cast keeps its value, and reserving the exact
    // count avoids regrowth during the walk.
    out.entries.reserve(static_cast<std::size_t>(PyDict_GET_SIZE(obj)));
    // PyDict_Next requires the position to start at zero and advances it itself.
    Py_ssize_t pos = 0;
    PyObject *key, *value;  // borrowed from the dict
    while (PyDict_Next(obj, &pos, &key, &value)) {
      Converted<TokenSymbol> symbol = Converter<TokenSymbol>::from_py(key);
      // The first entry that fails stops the walk, and its error is returned as is. Entries
      // already read are discarded together with out.
      if (!symbol) return std::unexpected(std::move(symbol.error()));
      Converted<DecimalInstance> amount = Converter<DecimalInstance>::from_py(value);
      if (!amount) return std::unexpected(std::move(amount.error()));
      // Only the Decimal value is kept from the DecimalInstance wrapper.
      out.entries.emplace_back(*symbol, amount->value);
    }
    return out;
  }
};

namespace {

// --- the map surface shared by Balance and InsuranceFund -------------------

const Balance& held(const Balance& balance) { return balance; }
// These overloads let the templates below treat a Balance and an InsuranceFund alike: for the fund
// they reach the Balance it wraps in inner.
Balance& held(Balance& balance) { return balance; }
const Balance& held(const InsuranceFund& fund) { return fund.inner; }
Balance& held(InsuranceFund& fund) { return fund.inner; }

// owner[symbol]: the amount held for the symbol's token, zero when none.
template <class Owner>
PyObject* get_item(PyObject* self, PyObject* key) noexcept {
  // guard turns any failure raised in the lambda into the slot's failure value, nullptr, as the
  // mapping protocol expects.
  return guard<PyObject*>(nullptr, [&] {
    // The key is converted before the borrow is taken, so a bad key never holds the object
    // borrowed.
    const TokenSymbol symbol = convert_arg<TokenSymbol>("key", key);
    const Decimal amount = [&] {
      // The shared borrow lives only inside this lambda, so it is released before to_py builds the
      // result object.
      SharedBorrow<Owner> borrow(self);
      return accounting::amount_of(held(borrow.value()), symbol);
    }();
    // release hands the new reference to the caller, as a subscript slot must return one.
    return to_py(amount).release();
  });
}

// owner[symbol] = amount: the update rule of Balance::insert.
template <class Owner>
int assign_subscript(PyObject* self, PyObject* key, PyObject* value) noexcept {
  return guard<int>(-1, [&] {
    // A null value is how Python signals `del owner[key]`, which is refused here.
    if (value == nullptr) raise(PyExc_NotImplementedError, "can't delete item");
    const TokenSymbol symbol = convert_arg<TokenSymbol>("key", key);
    const DecimalInstance amount = convert_arg<DecimalInstance>("value", value);
    // The exclusive borrow is taken only after both conversions succeed. A conversion failure
    // therefore leaves the record untouched and unborrowed.
    ExclusiveBorrow<Owner> borrow(self);
    // This is the in-place change item assignment makes. It uses the core's insert rule on the
    // held Balance, so for an InsuranceFund it changes the fund's inner balance.
    accounting::insert(held(borrow.value()), symbol, amount.value);
    return 0;
  });
}

template <class Owner>
Py_ssize_t length(PyObject* self) noexcept {
  // A failure here returns -1, the length slot's error value.
  return guard<Py_ssize_t>(-1, [&] {
    SharedBorrow<Owner> borrow(self);
    return static_cast<Py_ssize_t>(held(borrow.value()).size());
  });
}

template <class Owner>
Decimal total_value(const Owner& self) {
  return accounting::total_value(held(self));
}

template <class Owner>
std::vector<Decimal> amounts(const Owner& self) {
  return accounting::amounts(held(self));
}

template <class Owner>
ClassBuilder<Owner>& map_surface(ClassBuilder<Owner>& builder) {
  // The slot functions are passed as void*, the form the slot table takes. The same three slots
  // and two methods go onto Balance and InsuranceFund alike.
  return builder.def(method<"total_value", &total_value<Owner>>())
      .def(method<"amounts", &amounts<Owner>>())
      .slot(Py_mp_subscript, reinterpret_cast<void*>(&get_item<Owner>))
      .slot(Py_mp_ass_subscript, reinterpret_cast<void*>(&assign_subscript<Owner>))
      .slot(Py_mp_length, reinterpret_cast<void*>(&length<Owner>));
}

// The members of every accounting record class: is_void, repr, == and
// __deepcopy__, and for the item records the item conversions
// (item_surface.h).
template <class T>
bool is_void(const T& self) {
  return accounting::is_void(self);
}
template <class T>
std::string record_debug_text(const T& self) {
  return accounting::debug_form(self);
}

template <class T>
ClassBuilder<T>& record_members(ClassBuilder<T>& builder) {
  // The item conversions are added before the methods. `.template` is needed because the builder's
  // type depends on T.
  add_item_conversions(builder);
  return builder.def(method<"is_void", &is_void<T>>())
      .template repr<&record_debug_text<T>>()
      .structural_eq()
      .deep_copy();
}

// --- Balance ---------------------------------------------------------------

Balance make_balance(DecimalInstance amount, TokenSymbol address) {
  // The result is a Balance holding a single entry, amount for address. The Python argument order
  // is amount first.
  return accounting::single_balance(amount.value, address);
}
Balance default_balance() { return {}; }
// An error from the core's new_from_many is passed on as this Result's error.
zol::Result<Balance> balance_from_many(TokenAmounts amounts) {
  return accounting::new_from_many(amounts.entries);
}

// --- Trader ----------------------------------------------------------------

Trader default_trader() { return {}; }

// --- Strategy --------------------------------------------------------------

Strategy make_strategy(StrategyId strategy_id) { return accounting::new_strategy(strategy_id); }
// The receiver is only read: the answer is the updated collateral Balance, not a new Strategy. A
// caller who wants it kept must assign it to avail_collateral.
Balance update_avail_collateral(const Strategy& self, TokenSymbol symbol, DecimalInstance amount) {
  return accounting::update_avail_collateral(self, symbol, amount.value);
}
// The locked collateral gets the same treatment, returning the updated Balance without changing
// the Strategy.
Balance update_locked_collateral(const Strategy& self, TokenSymbol symbol,
                                 DecimalInstance amount) {
  return accounting::update_locked_collateral(self, symbol, amount.value);
}

// --- Position --------------------------------------------------------------
// The arithmetic methods work on a copy and return it with the profit or
// loss; the receiver is only read.

Position default_position() { return {}; }
Decimal avg_pnl(const Position& self, DecimalInstance price) {
  // The result is computed from the side and the average entry price against price. Position size
  // plays no part here, unlike in unrealized_pnl.
  return accounting::avg_pnl(self.side, self.avg_entry_price.value(), price.value);
}
Decimal unrealized_pnl(const Position& self, DecimalInstance price) {
  return accounting::unrealized_pnl(self.side, self.avg_entry_price.value(), price.value,
                                    self.balance.value());
}
std::tuple<Position, Decimal> increase(const Position& self, DecimalInstance price,
                                       DecimalInstance amount) {
  // The receiver is copied so that the core's increase, which changes its first argument, works on
  // the copy.
  Position next = self;
  const Decimal pnl = accounting::increase(next, price.value, amount.value);
  return {next, pnl};
}
std::tuple<Position, Decimal> decrease(const Position& self, DecimalInstance price,
                                       DecimalInstance amount) {
  // Here the copy receives the new balance. For example, a balance of 5 decreased by 5 leaves 0,
  // and the side becomes Empty, as the Python docstring below states.
  Position next = self;
  const Decimal pnl = accounting::decrease(next, price.value, amount.value);
  return {next, pnl};
}
std::tuple<Position, Decimal> cross_over(const Position& self, DecimalInstance price,
                                         DecimalInstance amount) {
  Position next = self;
  // The variant expecting success is used, so the wrapper itself has no error path.
  const Decimal pnl = accounting::cross_over_expecting_success(next, price.value, amount.value);
  return {next, pnl};
}
Decimal bankruptcy_price(const Position& self, DecimalInstance mark_price,
                         DecimalInstance account_total_value) {
  // This is a pure read of the position. It takes mark_price and account_total_value from the
  // caller, not from any stored Price.
  return accounting::bankruptcy_price(self, mark_price.value, account_total_value.value);
}

// --- Price -----------------------------------------------------------------

UnscaledI128 mark_price(const Price& self) { return accounting::mark_price(self); }

// --- InsuranceFund ---------------------------------------------------------

InsuranceFund make_insurance_fund(DecimalInstance amount, TokenSymbol symbol) {
  // The result is the same single-entry Balance as make_balance, wrapped as the fund's inner.
  return {accounting::single_balance(amount.value, symbol)};
}
InsuranceFund default_insurance_fund() { return {}; }
zol::Result<InsuranceFund> insurance_fund_from_many(TokenAmounts amounts) {
  zol::Result<Balance> balance = accounting::new_from_many(amounts.entries);
  // A failed Balance build leaves no fund. Its error is returned as is.
  if (!balance) return std::unexpected(balance.error());
  return InsuranceFund{*balance};
}

// --- InsuranceFundContribution ---------------------------------------------

InsuranceFundContribution default_contribution() { return {}; }
Balance update_avail_balance(const InsuranceFundContribution& self, TokenSymbol symbol,
                             DecimalInstance amount) {
  // The receiver is only read, and the updated Balance is returned. Storing it back is left to the
  // caller, through the avail_balance property.
  return accounting::update_avail_balance(self, symbol, amount.value);
}
Balance update_locked_balance(const InsuranceFundContribution& self, TokenSymbol symbol,
                              DecimalInstance amount) {
  return accounting::update_locked_balance(self, symbol, amount.value);
}

void register_balance(Module& module) {
  ClassBuilder<Balance> b("Maps token address to balance amount");
  // Balance gets only repr and the map surface, not record_members. It therefore has no is_void,
  // no structural ==, no __deepcopy__ and no item conversions.
  b.constructor<&make_balance, "amount", "address">()
      .def(class_method<"default", &default_balance>())
      .def(class_method<"new_from_many", &balance_from_many, "amounts">())
      .repr<&record_debug_text<Balance>>();
  map_surface(b).add_to(module);
}

void register_trader(Module& module) {
  ClassBuilder<Trader> b("An individual trader");
  // record_constructor builds the object from its fields. The properties are member_rw, so they
  // are the in-place setters.
  b.record_constructor()
      .property(member_rw<"avail_zol_balance", &Trader::avail_zol_balance>(
          "The ZOL balance stated / usable for trading"))
      .property(member_rw<"locked_zol_balance", &Trader::locked_zol_balance>(
          "The ZOL balance locked for withdrawal"))
      .property(member_rw<"referral_address", &Trader::referral_address>())
      .property(member_rw<"pay_fees_in_zol", &Trader::pay_fees_in_zol>(
          "Switch to paying fees with ZOL"))
      .def(class_method<"default", &default_trader>());
  // record_members comes last, after the class's own members.
  record_members(b).add_to(module);
}

void register_strategy(Module& module) {
  ClassBuilder<Strategy> b("An trading strategy (aka sub-account, formerly known as account)");
  b.constructor<&make_strategy, "strategy_id">()
      .property(member_rw<"strategy_id", &Strategy::strategy_id>())
      .property(member_rw<"avail_collateral", &Strategy::avail_collateral>(
          "Amount of the collateral per token available as margin"))
      .property(member_rw<"locked_collateral", &Strategy::locked_collateral>(
          "Amount of collateral per token frozen for withdrawal"))
      .property(member_rw<"max_leverage", &Strategy::max_leverage>(
          "Maximum amount of leverage allowed"))
      .property(member_rw<"frozen", &Strategy::frozen>(
          "Whether the entire account frozen for strategy tokenization"))
      .def(method<"update_avail_collateral", &update_avail_collateral, "symbol", "amount">())
      .def(method<"update_locked_collateral", &update_locked_collateral, "symbol", "amount">());
  record_members(b).add_to(module);
}

void register_position(Module& module) {
  ClassBuilder<Position> b("An individual position held in an strategy");
  b.record_constructor()
      .property(member_rw<"side", &Position::side>())
      .property(member_rw<"balance", &Position::balance>(
          "The position size denominated in the same unit as the underlying"))
      .property(member_rw<"avg_entry_price", &Position::avg_entry_price>(
          "The average entry price (updated when adding to the position)"))
      .def(method<"avg_pnl", &avg_pnl, "price">())
      .def(method<"unrealized_pnl", &unrealized_pnl, "price">())
      .def(method<"increase", &increase, "price", "amount">(
          "Adds amount to the position at price. Returns (the new Position, Decimal zero): its "
          "average entry price is the size-weighted mean of the old one and price (price itself "
          "for an Empty side), its balance is balance + amount, its side is unchanged. This "
          "position is not modified."))
      .def(method<"decrease", &decrease, "price", "amount">(
          "Takes amount off the position at price. Returns (the new Position, the realised "
          "profit or loss, amount times avg_pnl(price)): its balance is balance - amount, and a "
          "balance of zero makes its side Empty. This position is not modified."))
      .def(method<"cross_over", &cross_over, "price", "amount">(
          "Closes the whole position at price and opens the rest of amount on the other side. "
          "Returns (the new Position, the realised profit or loss of the closed balance): its "
          "side is flipped, its balance is amount - balance, its average entry price is price. "
          "This position is not modified."))
      .def(method<"bankruptcy_price", &bankruptcy_price, "mark_price", "account_total_value">())
      .def(class_method<"default", &default_position>());
  record_members(b).add_to(module);
}

void register_price(Module& module) {
  ClassBuilder<Price> b("A price value (used for funding and liquidations)");
  b.record_constructor()
      .property(member_rw<"index_price", &Price::index_price>(
          "The index price number coming from a price feed"))
      .property(member_rw<"mark_price_metadata", &Price::mark_price_metadata>())
      .property(member_rw<"ordinal", &Price::ordinal>())
      .property(member_rw<"time_value", &Price::time_value>())
      .property(property<"mark_price", &mark_price>());
  record_members(b).add_to(module);
}

void register_insurance_fund(Module& module) {
  ClassBuilder<InsuranceFund> b;
  b.constructor<&make_insurance_fund, "amount", "symbol">()
      .def(class_method<"default", &default_insurance_fund>())
      .def(class_method<"new_from_many", &insurance_fund_from_many, "amounts">());
  // record_members and map_surface both change b itself. So the builder that map_surface returns
  // carries both sets of members when it is added.
  record_members(b);
  map_surface(b).add_to(module);
}

void register_insurance_fund_contribution(Module& module) {
  ClassBuilder<InsuranceFundContribution> b("An insurance fund contribution");
  b.record_constructor()
      .property(member_rw<"avail_balance", &InsuranceFundContribution::avail_balance>(
          "Total contribution to the insurance fund, minus any withdrawals"))
      .property(member_rw<"locked_balance", &InsuranceFundContribution::locked_balance>(
          "Balance locked for withdrawal"))
      .def(class_method<"default", &default_contribution>())
      .def(method<"update_avail_balance", &update_avail_balance, "symbol", "amount">())
      .def(method<"update_locked_balance", &update_locked_balance, "symbol", "amount">());
  record_members(b).add_to(module);
}

}  // namespace

void register_state(Module& module) {
  // The registration order follows __all__, per state_members.h. TradableProductParameters,
  // registered in specs_keys.cpp, lands in this module third. register_state_tree adds
  // QuenteralSMT and then MerkleProof.
  register_item_kind(module);
  register_item(module);
  register_tradable_product_parameters(module);
  register_state_tree(module);
  register_balance(module);
  register_trader(module);
  register_strategy(module);
  register_position(module);
  register_book_order(module);
  register_price(module);
  register_insurance_fund(module);
  register_stats(module);
  register_signer(module);
  register_specs_item(module);
  register_tradable_product(module);
  register_insurance_fund_contribution(module);
  register_epoch_metadata(module);
}

}  // namespace zol::py

// Typed product specifications and their reading from specification texts.
//
// A specification text evaluates to a structure value (eval.h); the readers
// here check its name and size, take the fields they need and convert them:
// underlying symbols from texts, amounts as recorded amounts (6 places,
// truncated toward zero, clamped), intervals as u64. Other fields are
// ignored. Texts are stored unchecked and read only when a caller asks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"
#include "decimal/recorded.h"
#include "decimal/value.h"
#include "primitives/underlying_symbol.h"
#include "specs/specs_key.h"

namespace zol::specs {

using decimal::UnscaledI128;
using primitives::UnderlyingSymbol;

// The funding band: bounds of the mark-price premium as a fraction of the
// index price, 0.005 and -0.005 (mantissa 5, scale 3).
inline constexpr decimal::Decimal kFundingUpperBound =
    decimal::Decimal::from_parts_unchecked(5, 3, false);
inline constexpr decimal::Decimal kFundingLowerBound =
    decimal::Decimal::from_parts_unchecked(5, 3, true);

// A perpetual on one underlying. Text: (SingleNamePerpetual :underlying "ETH"
// :tick-size 0.1 :max-order-notional 1000000 :max-taker-price-deviation 0.02
// :min-order-size 0.0001).
struct SingleNamePerpetual {
  UnderlyingSymbol underlying;
  UnscaledI128 tick_size;
  UnscaledI128 max_order_notional;
  UnscaledI128 max_taker_price_deviation;
  UnscaledI128 min_order_size;
  friend bool operator==(const SingleNamePerpetual&, const SingleNamePerpetual&) = default;
};

// The attributes common to the quarterly futures on one underlying; the same
// fields as SingleNamePerpetual, and its text carries at least one more.
struct QuarterlyExpiryFuture {
  UnderlyingSymbol underlying;
  UnscaledI128 tick_size;
  UnscaledI128 max_order_notional;
  UnscaledI128 max_taker_price_deviation;
  UnscaledI128 min_order_size;
  friend bool operator==(const QuarterlyExpiryFuture&, const QuarterlyExpiryFuture&) = default;
};

// A perpetual on a weighted basket. Text keywords: :underlying (a quoted
// list of texts), :weights (a quoted list of numbers), :rebalance-interval,
// :initial-index-price, :tick-size, :max-order-notional,
// :max-taker-price-deviation, :min-order-size.
struct IndexFundPerpetual {
  std::map<UnderlyingSymbol, UnscaledI128> allocation;  // by the symbols' stored bytes
  std::uint64_t rebalance_interval = 0;
  UnscaledI128 initial_index_price;
  UnscaledI128 tick_size;
  UnscaledI128 max_order_notional;
  UnscaledI128 max_taker_price_deviation;
  UnscaledI128 min_order_size;
  friend bool operator==(const IndexFundPerpetual&, const IndexFundPerpetual&) = default;
};

// ProductSpecs: the variant index is the union's discriminant
// (SingleNamePerpetual 0, IndexFundPerpetual 1, QuarterlyExpiryFuture 2).
struct ProductSpecs {
  std::variant<SingleNamePerpetual, IndexFundPerpetual, QuarterlyExpiryFuture> inner;
  friend bool operator==(const ProductSpecs&, const ProductSpecs&) = default;
};

// The stored text of a specification, kept unchanged.
struct SpecsExpr {
  std::string text;
  friend bool operator==(const SpecsExpr&, const SpecsExpr&) = default;
};

// The readers evaluate `text` (eval_from_str, whose errors pass unchanged),
// then fail with, in this order:
//   Parse "Error parsing string into struct: " + the whole text when the
//     value is not a structure;
//   ensure_match's errors, with the minimum field count 5
//     (SingleNamePerpetual), 4 (IndexFundPerpetual) or 6
//     (QuarterlyExpiryFuture: one more than it reads);
//   per field, in the order of the record's fields: try_take's error, then
//     the conversion's (value_access.h).
// An index fund pairs :underlying and :weights position by position up to
// the shorter list; a repeated underlying keeps its last weight.
[[nodiscard]] Result<SingleNamePerpetual> single_name_perpetual_from_text(std::string_view text);
[[nodiscard]] Result<IndexFundPerpetual> index_fund_perpetual_from_text(std::string_view text);
[[nodiscard]] Result<QuarterlyExpiryFuture> quarterly_expiry_future_from_text(
    std::string_view text);

// as_product_specs reads the text as the record of `kind`. Gateway and KYC
// texts are not evaluated: Other "Cannot convert other specs expr to product
// specs".
[[nodiscard]] Result<ProductSpecs> as_product_specs(const SpecsExpr& expr, SpecsKind kind);

// underlying_symbols returns the one underlying of a perpetual or future,
// or the allocation's underlyings in map order.
std::vector<UnderlyingSymbol> underlying_symbols(const ProductSpecs& specs);

// Debug forms: `SingleNamePerpetual { underlying: "ETH", tick_size:
// UnscaledI128(0.1), ... }`, `IndexFundPerpetual { allocation: {"BTC":
// UnscaledI128(0.5)}, rebalance_interval: 86400, ... }`, and the union as
// the variant name around the record: `SingleNamePerpetual(...)`.
std::string debug_form(const SingleNamePerpetual& specs);
std::string debug_form(const QuarterlyExpiryFuture& specs);
std::string debug_form(const IndexFundPerpetual& specs);
std::string debug_form(const ProductSpecs& specs);

}  // namespace zol::specs

/*
 * Turns specification texts into typed product records and renders those records as debug text.
 * structure_of evaluates a text and requires a structure value with the expected name and at least
 * a minimum number of fields. A FieldReader then pulls keyword fields from that structure one by
 * one, converting each and keeping only the first failure, so a reader checks for an error once
 * after all its reads. The perpetual and quarterly readers share five_fields_from_text, the
 * index-fund reader adds two lists paired into its allocation, and as_product_specs picks the
 * reader from the kind.
 */
#include "specs/product_specs.h"

#include "base/debug_format.h"
#include "specs/eval.h"
#include "specs/value_access.h"

namespace zol::specs {
namespace {

// FieldReader takes fields from a structure in order; the first failure
// sticks, and later reads are skipped.
class FieldReader {
 public:
  // Holds the structure for its whole lifetime and passes it to try_take on each read.
  explicit FieldReader(StructRepr repr) : repr_(std::move(repr)) {}

  template <class T>
  void read(std::string_view keyword, Result<T> (*convert)(const Atom&), T& out) {
    // After a failure, later reads return here and leave their outputs at whatever value they
    // already had, usually the default.
    if (error_) return;
    Result<Atom> value = try_take(repr_, keyword);
    if (!value) {
      error_ = std::move(value.error());
      return;
    }
    // The conversion runs only on a field that try_take produced, so a missing field reports
    // try_take's error, not the converter's.
    Result<T> converted = convert(*value);
    if (!converted) {
      error_ = std::move(converted.error());
      return;
    }
    // `out` changes only when both the lookup and the conversion succeed.
    out = std::move(*converted);
  }

  // read_list takes a list field and converts each item.
  template <class T>
  void read_list(std::string_view keyword, Result<T> (*convert)(const Atom&), std::vector<T>& out) {
    // items stays empty when the list read fails or was skipped, so the loop body never runs and
    // out is left untouched.
    std::vector<Atom> items;
    read(keyword, &to_list, items);
    // On a failing item the loop stops, but the items converted before it remain in out.
    for (const Atom& item : items) {
      if (error_) return;
      Result<T> converted = convert(item);
      if (!converted) {
        error_ = std::move(converted.error());
        return;
      }
      out.push_back(std::move(*converted));
    }
  }

  // Empty until the first failed read, then that read's error from then on.
  const std::optional<Error>& error() const { return error_; }

 private:
  StructRepr repr_;
  std::optional<Error> error_;
};

// structure_of evaluates `text` and checks the structure's name and size.
Result<StructRepr> structure_of(std::string_view text, std::string_view name,
                                std::size_t minimum) {
  Result<Expr> value = eval_from_str(text);
  if (!value) return std::unexpected(std::move(value.error()));
  // Only a Constant that holds a StructRepr is accepted; any other evaluated result, such as a
  // plain number, fails with a parse error carrying the whole text.
  Constant* constant = std::get_if<Constant>(&value->node);
  StructRepr* repr =
      constant == nullptr ? nullptr : std::get_if<StructRepr>(&constant->value.value);
  if (repr == nullptr) return std::unexpected(Error::parse(text));
  // ensure_match's errors are passed on unchanged.
  if (auto match = ensure_match(*repr, name, minimum); !match) {
    return std::unexpected(std::move(match.error()));
  }
  return std::move(*repr);
}

// Both record kinds with the five common fields read the same way.
template <class Record>
Result<Record> five_fields_from_text(std::string_view text, std::string_view name,
                                     std::size_t minimum) {
  Result<StructRepr> repr = structure_of(text, name, minimum);
  if (!repr) return std::unexpected(std::move(repr.error()));
  FieldReader reader(std::move(*repr));
  // Fields are read in the record's declaration order, so when several are wrong the error names
  // the first of them.
  Record record;
  reader.read("underlying", &to_underlying_symbol, record.underlying);
  reader.read("tick-size", &to_recorded_amount, record.tick_size);
  reader.read("max-order-notional", &to_recorded_amount, record.max_order_notional);
  reader.read("max-taker-price-deviation", &to_recorded_amount, record.max_taker_price_deviation);
  reader.read("min-order-size", &to_recorded_amount, record.min_order_size);
  // Checked once after all five reads; on any failure the partly filled record is dropped.
  if (reader.error()) return std::unexpected(*reader.error());
  return record;
}

template <class Record>
std::string five_fields_debug_form(std::string_view type_name, const Record& r) {
  return DebugStruct(type_name)
      .field("underlying", primitives::debug_form(r.underlying))
      .field("tick_size", decimal::debug_form(r.tick_size))
      .field("max_order_notional", decimal::debug_form(r.max_order_notional))
      .field("max_taker_price_deviation", decimal::debug_form(r.max_taker_price_deviation))
      .field("min_order_size", decimal::debug_form(r.min_order_size))
      .finish();
}

}  // namespace

Result<SingleNamePerpetual> single_name_perpetual_from_text(std::string_view text) {
  // The minimum of 5 equals the number of fields read.
  return five_fields_from_text<SingleNamePerpetual>(text, "SingleNamePerpetual", 5);
}

Result<QuarterlyExpiryFuture> quarterly_expiry_future_from_text(std::string_view text) {
  // The minimum is 6, one above the five fields read; the extra field is accepted and ignored.
  return five_fields_from_text<QuarterlyExpiryFuture>(text, "QuarterlyExpiryFuture", 6);
}

Result<IndexFundPerpetual> index_fund_perpetual_from_text(std::string_view text) {
  // The minimum of 4 is below the eight fields read, so a shorter structure passes this check and
  // then fails at the first field try_take cannot find.
  Result<StructRepr> repr = structure_of(text, "IndexFundPerpetual", 4);
  if (!repr) return std::unexpected(std::move(repr.error()));
  FieldReader reader(std::move(*repr));
  std::vector<UnderlyingSymbol> underlyings;
  std::vector<UnscaledI128> weights;
  IndexFundPerpetual record;
  reader.read_list("underlying", &to_underlying_symbol, underlyings);
  reader.read_list("weights", &to_recorded_amount, weights);
  reader.read("rebalance-interval", &to_u64, record.rebalance_interval);
  reader.read("initial-index-price", &to_recorded_amount, record.initial_index_price);
  reader.read("tick-size", &to_recorded_amount, record.tick_size);
  reader.read("max-order-notional", &to_recorded_amount, record.max_order_notional);
  reader.read("max-taker-price-deviation", &to_recorded_amount, record.max_taker_price_deviation);
  reader.read("min-order-size", &to_recorded_amount, record.min_order_size);
  if (reader.error()) return std::unexpected(*reader.error());
  // Example: underlyings "BTC", "ETH", "SOL" with weights 0.5, 0.5 give a map of BTC and ETH only;
  // SOL has no weight and is dropped, and a second "BTC" in the list would overwrite the first
  // one's weight.
  for (std::size_t i = 0; i < underlyings.size() && i < weights.size(); ++i) {
    record.allocation.insert_or_assign(underlyings[i], weights[i]);
  }
  return record;
}

Result<ProductSpecs> as_product_specs(const SpecsExpr& expr, SpecsKind kind) {
  // Lifts any of the three record results into a ProductSpecs result, moving the error through
  // unchanged.
  const auto wrap = [](auto record) -> Result<ProductSpecs> {
    if (!record) return std::unexpected(std::move(record.error()));
    return ProductSpecs{std::move(*record)};
  };
  switch (kind) {
    case SpecsKind::kSingleNamePerpetual: return wrap(single_name_perpetual_from_text(expr.text));
    case SpecsKind::kIndexFundPerpetual: return wrap(index_fund_perpetual_from_text(expr.text));
    case SpecsKind::kQuarterlyExpiryFuture:
      return wrap(quarterly_expiry_future_from_text(expr.text));
    case SpecsKind::kMarketGateway:
    case SpecsKind::kKyc: break;
  }
  // Also reached for a kind value outside the enumerators, since no case matches it.
  return std::unexpected(Error::other("Cannot convert other specs expr to product specs"));
}

std::vector<UnderlyingSymbol> underlying_symbols(const ProductSpecs& specs) {
  // The index fund is handled first: it has no `underlying` member, so the generic branch below
  // would give it an empty list.
  if (const auto* index = std::get_if<IndexFundPerpetual>(&specs.inner)) {
    std::vector<UnderlyingSymbol> out;
    out.reserve(index->allocation.size());
    for (const auto& [symbol, weight] : index->allocation) out.push_back(symbol);
    return out;
  }
  return std::visit(
      [](const auto& record) -> std::vector<UnderlyingSymbol> {
        // The requires-expression is checked per alternative at compile time; the perpetual and
        // the future have the member and return it as a one-element list.
        if constexpr (requires { record.underlying; }) return {record.underlying};
        return {};
      },
      specs.inner);
}

std::string debug_form(const SingleNamePerpetual& specs) {
  return five_fields_debug_form("SingleNamePerpetual", specs);
}

std::string debug_form(const QuarterlyExpiryFuture& specs) {
  return five_fields_debug_form("QuarterlyExpiryFuture", specs);
}

std::string debug_form(const IndexFundPerpetual& specs) {
  // Entries follow the map's key order; the `first` flag keeps a separator off the front, and an
  // empty allocation prints as {}.
  std::string allocation = "{";
  bool first = true;
  for (const auto& [symbol, weight] : specs.allocation) {
    if (!first) allocation += ", ";
    first = false;
    allocation += primitives::debug_form(symbol) + ": " + decimal::debug_form(weight);
  }
  allocation += '}';
  return DebugStruct("IndexFundPerpetual")
      .field("allocation", allocation)
      .field("rebalance_interval", std::to_string(specs.rebalance_interval))
      .field("initial_index_price", decimal::debug_form(specs.initial_index_price))
      .field("tick_size", decimal::debug_form(specs.tick_size))
      .field("max_order_notional", decimal::debug_form(specs.max_order_notional))
      .field("max_taker_price_deviation", decimal::debug_form(specs.max_taker_price_deviation))
      .field("min_order_size", decimal::debug_form(specs.min_order_size))
      .finish();
}

std::string debug_form(const ProductSpecs& specs) {
  return std::visit(
      [](const auto& record) {
        using T = std::decay_t<decltype(record)>;
        // Any type other than the first two is named QuarterlyExpiryFuture, which holds for the
        // variant's three alternatives.
        std::string_view name = std::is_same_v<T, SingleNamePerpetual>   ? "SingleNamePerpetual"
                                : std::is_same_v<T, IndexFundPerpetual> ? "IndexFundPerpetual"
                                                                        : "QuarterlyExpiryFuture";
        // Overload resolution on the record type picks the matching debug_form above.
        return std::string(name) + "(" + debug_form(record) + ")";
      },
      specs.inner);
}

}  // namespace zol::specs

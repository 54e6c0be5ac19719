// zol_python.common.specs: specification kinds, typed product
// specifications and futures quarters.
#include "specs.h"

#include <string>
#include <variant>

#include "bind/class_builder.h"
#include "decimal.h"
#include "exceptions.h"
#include "submodules.h"

namespace zol::py {

using decimal::UnscaledI128;
using primitives::UnderlyingSymbol;
using specs::IndexFundPerpetual;
using specs::ProductSpecs;
using specs::Quarter;
using specs::QuarterlyExpiryFuture;
using specs::SingleNamePerpetual;
using specs::SpecsKind;

Converted<UnderlyingSymbol> Converter<UnderlyingSymbol>::from_py(PyObject* obj) {
  Converted<std::string_view> text = Converter<std::string_view>::from_py(obj);
  if (!text) return std::unexpected(std::move(text.error()));
  zol::Result<UnderlyingSymbol> symbol = primitives::parse_underlying_symbol(*text);
  if (!symbol) return std::unexpected(core_failure(symbol.error()));
  return *symbol;
}

Ref Converter<Allocation>::to_py(const Allocation& allocation) {
  Ref dict = check(Ref::steal(PyDict_New()));
  for (const auto& [symbol, weight] : allocation) {
    Ref key = zol::py::to_py(symbol);
    Ref value = zol::py::to_py(weight);
    if (PyDict_SetItem(dict.get(), key.get(), value.get()) != 0) throw_python_error();
  }
  return dict;
}

namespace {

// --- keyword constructors ----------------------------------------------------
// The product-specs classes are built from keyword arguments that mirror the
// fields of a specs text; each named field is looked up and converted
// in the record's field order, and the first missing or unconvertible one
// raises ZolCommonError. Other keywords are ignored.

[[noreturn, gnu::cold]] void raise_common(std::string message) {
  raise_error(zol::Error::other(std::move(message)));
}

// utf8_of returns the UTF-8 form of a str the interpreter made.
std::string utf8_of(const Ref& text) {
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(text.get(), &size);
  if (utf8 == nullptr) throw_python_error();
  return std::string(utf8, static_cast<std::size_t>(size));
}

// failure_description returns "<exception type name>: <message>" for a
// conversion failure.
[[gnu::cold]] std::string failure_description(const ConvertError& error) {
  PyTypeObject* type = error.raised ? Py_TYPE(error.raised.get())
                                    : reinterpret_cast<PyTypeObject*>(error.type);
  std::string out = utf8_of(check(Ref::steal(PyType_GetName(type)))) + ": ";
  if (!error.raised) return out + error.message;
  return out + utf8_of(check(Ref::steal(PyObject_Str(error.raised.get()))));
}

// The conversion of each kind of field. Their failures keep the conversion's
// own exception type, which the message names: an amount converts as the
// Decimal constructor does (DecimalError), not as an amount parameter
// (whose failure is an argument error, a TypeError).
Converted<UnderlyingSymbol> underlying_field(PyObject* value) {
  return Converter<UnderlyingSymbol>::from_py(value);
}

Converted<UnscaledI128> amount_field(PyObject* value) {
  Converted<decimal::Decimal> converted = decimal_conversion(value);
  if (!converted) return std::unexpected(std::move(converted.error()));
  return UnscaledI128::record(*converted);
}

template <auto Convert>
auto extract_field(KeywordArgs kwds, const char* name) {
  PyObject* value = PyDict_GetItemString(kwds.dict, name);  // borrowed
  if (value == nullptr) raise_common(std::string("Expected `") + name + "` field");
  auto converted = Convert(value);
  if (converted) return std::move(*converted);
  // An integer beyond the decimal's mantissa is a broken invariant of the
  // conversion, not a wrong field: it passes as the internal error it is.
  if (converted.error().type == internal_error_type())
    raise_conversion_failure(converted.error());
  raise_common(std::string("Unexpected type for `") + name +
               "` field: " + failure_description(converted.error()));
}

void require_keywords(KeywordArgs kwds) {
  if (kwds.dict == nullptr) raise_common("Expected keyword dictionary containing specs");
}

// SingleNamePerpetual and QuarterlyExpiryFuture share their five fields.
template <class R>
R make_single_underlying_specs(KeywordArgs kwds) {
  require_keywords(kwds);
  R out;
  out.underlying = extract_field<&underlying_field>(kwds, "underlying");
  out.tick_size = extract_field<&amount_field>(kwds, "tick_size");
  out.max_order_notional = extract_field<&amount_field>(kwds, "max_order_notional");
  out.max_taker_price_deviation = extract_field<&amount_field>(kwds, "max_taker_price_deviation");
  out.min_order_size = extract_field<&amount_field>(kwds, "min_order_size");
  return out;
}

// Index fund specifications are read only from specification texts; the
// keyword form has never been defined.
IndexFundPerpetual make_index_fund_perpetual(KeywordArgs kwds) {
  require_keywords(kwds);
  zol::internal_failure("not yet implemented");
}

template <class R>
ClassBuilder<R>& single_underlying_members(ClassBuilder<R>& builder) {
  return builder.template keyword_constructor<&make_single_underlying_specs<R>>()
      .property(member<"underlying", &R::underlying>())
      .property(member<"tick_size", &R::tick_size>())
      .property(member<"max_order_notional", &R::max_order_notional>())
      .property(member<"max_taker_price_deviation", &R::max_taker_price_deviation>())
      .property(member<"min_order_size", &R::min_order_size>());
}

// --- SpecsKind ---------------------------------------------------------------

zol::Result<SpecsKind> make_specs_kind(std::string_view kind) {
  return specs::parse_specs_kind(kind);
}

// --- ProductSpecs ------------------------------------------------------------

ProductSpecs wrap_single_name(SingleNamePerpetual single_name_perpetual) {
  return {single_name_perpetual};
}
ProductSpecs wrap_index_fund(IndexFundPerpetual index_fund_perpetual) {
  return {std::move(index_fund_perpetual)};
}
ProductSpecs wrap_quarterly(QuarterlyExpiryFuture quarterly_expiry_future) {
  return {quarterly_expiry_future};
}

// Every variant carries the four market parameters under the same names.
UnscaledI128 tick_size(const ProductSpecs& self) {
  return std::visit([](const auto& specs) { return specs.tick_size; }, self.inner);
}
UnscaledI128 max_order_notional(const ProductSpecs& self) {
  return std::visit([](const auto& specs) { return specs.max_order_notional; }, self.inner);
}
UnscaledI128 max_taker_price_deviation(const ProductSpecs& self) {
  return std::visit([](const auto& specs) { return specs.max_taker_price_deviation; },
                    self.inner);
}
UnscaledI128 min_order_size(const ProductSpecs& self) {
  return std::visit([](const auto& specs) { return specs.min_order_size; }, self.inner);
}

std::vector<UnderlyingSymbol> underlying_symbols(const ProductSpecs& self) {
  return specs::underlying_symbols(self);
}

std::string product_specs_debug_form(const ProductSpecs& self) {
  return "ProductSpecs { inner: " + specs::debug_form(self) + " }";
}

// --- Quarter -----------------------------------------------------------------

zol::Result<Quarter> make_quarter(std::string_view name) { return specs::parse_quarter(name); }
Quarter find_quarter(specs::Instant datetime) { return specs::find_quarter(datetime); }
specs::WideInstant expiry_date_after(const Quarter& self, specs::Instant datetime) {
  return specs::expiry_date_after(self, datetime);
}
specs::WideInstant upcoming_expiry_date(specs::Instant current_time) {
  return specs::upcoming_expiry_date(current_time);
}
Quarter next_quarter(const Quarter& self) { return specs::next(self); }
std::uint8_t quarter_int(const Quarter& self) { return static_cast<std::uint8_t>(self); }
std::string_view quarter_text(const Quarter& self) { return specs::quarter_text(self); }
void quarter_hash_input(SipHasher13& hasher, const Quarter& self) {
  hasher.write_u8(static_cast<std::uint8_t>(self));
}

}  // namespace

void register_specs(Module& module) {
  ClassBuilder<SpecsKind>()
      .constructor<&make_specs_kind, "kind">()
      .enumeration({{"SingleNamePerpetual", SpecsKind::kSingleNamePerpetual},
                    {"IndexFundPerpetual", SpecsKind::kIndexFundPerpetual},
                    {"QuarterlyExpiryFuture", SpecsKind::kQuarterlyExpiryFuture},
                    {"MarketGateway", SpecsKind::kMarketGateway},
                    {"KYC", SpecsKind::kKyc}},
                   /*with_int=*/true, /*hashable=*/false)
      .add_to(module);

  ClassBuilder<ProductSpecs>()
      .def(class_method<"SingleNamePerpetual", &wrap_single_name, "single_name_perpetual">())
      .def(class_method<"IndexFundPerpetual", &wrap_index_fund, "index_fund_perpetual">())
      .def(class_method<"QuarterlyExpiryFuture", &wrap_quarterly, "quarterly_expiry_future">())
      .property(property<"tick_size", &tick_size>())
      .property(property<"max_order_notional", &max_order_notional>())
      .property(property<"max_taker_price_deviation", &max_taker_price_deviation>())
      .property(property<"min_order_size", &min_order_size>())
      .def(method<"underlying_symbols", &underlying_symbols>())
      .repr<&product_specs_debug_form>()
      .structural_eq()
      .add_to(module);

  {
    ClassBuilder<SingleNamePerpetual> b(
        "A set of specification about each market (aka derivative contracts)");
    single_underlying_members(b).add_to(module);
  }

  {
    using R = IndexFundPerpetual;
    ClassBuilder<R>()
        .keyword_constructor<&make_index_fund_perpetual>()
        .property(member<"allocation", &R::allocation>())
        .property(member<"rebalance_interval", &R::rebalance_interval>())
        .property(member<"initial_index_price", &R::initial_index_price>())
        .property(member<"tick_size", &R::tick_size>())
        .property(member<"max_order_notional", &R::max_order_notional>())
        .property(member<"max_taker_price_deviation", &R::max_taker_price_deviation>())
        .property(member<"min_order_size", &R::min_order_size>())
        .add_to(module);
  }

  {
    ClassBuilder<QuarterlyExpiryFuture> b(
        "Quarterly expiry futures are contracts that expire at a month 28-day basis.\n\n"
        "This only include attributes common to all quarterly expiry futures.");
    single_underlying_members(b).add_to(module);
  }

  // Not a simple enumeration: equal only to another Quarter (never to an
  // int), ordered, shown by its text form alone.
  ClassBuilder<Quarter>()
      .constructor<&make_quarter, "name">()
      .class_constants({{"March", Quarter::kMarch},
                        {"June", Quarter::kJune},
                        {"September", Quarter::kSeptember},
                        {"December", Quarter::kDecember}})
      .def(class_method<"find_quarter", &find_quarter, "datetime">())
      .def(method<"expiry_date_after", &expiry_date_after, "datetime">())
      .def(class_method<"upcoming_expiry_date", &upcoming_expiry_date, "current_time">())
      .def(method<"next", &next_quarter>())
      .unary_operator<Py_nb_int, &quarter_int>()
      .repr<&quarter_text>()
      .str<&quarter_text>()
      .structural_order()
      .record_hash<&quarter_hash_input>()
      .add_to(module);
}

}  // namespace zol::py

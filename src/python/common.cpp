// zol_python.common's own members, registered after its submodules:
// get_operator_context, ProductSymbol, TokenSymbol, OperatorContext,
// ZolCommonError.
#include "operator_context.h"
#include "product_symbol.h"
#include "token_symbol.h"

#include "accounting/price_metadata.h"
#include "base/hex.h"
#include "bind/class_builder.h"
#include "bind/json.h"
#include "byte_values.h"
#include "context/token_addresses.h"
#include "exceptions.h"
#include "primitives/hash_input.h"
#include "specs.h"
#include "submodules.h"

namespace zol::py {

using primitives::ProductSymbol;
using primitives::TokenSymbol;

// Accepts a ProductSymbol instance or a str; either way the text goes through
// parse_product_symbol, and a parse failure becomes the core failure error.
Converted<ProductSymbolArg> Converter<ProductSymbolArg>::from_py(PyObject* obj) {
  // Placeholder only; both branches below assign parsed before it is read.
  zol::Result<ProductSymbol> parsed = std::unexpected(zol::Error::other(""));
  if (is_instance<ProductSymbol>(obj)) {
    // Symbols are immutable from Python, so the value is never being changed.
    const ProductSymbol& held = value_of<ProductSymbol>(obj);
    // An existing symbol is turned back into text and parsed again, so both kinds of input end in
    // the same parser.
    parsed = primitives::parse_product_symbol(primitives::product_symbol_text(held));
  } else {
    Converted<std::string_view> text = Converter<std::string_view>::from_py(obj);
    // A TypeError from the str converter is replaced by wrong_type's error for kTypeName, so the
    // message names this parameter's accepted type; any other conversion error passes through
    // unchanged.
    if (!text && text.error().type == PyExc_TypeError)
      return std::unexpected(wrong_type(obj, kTypeName));
    if (!text) return std::unexpected(std::move(text.error()));
    parsed = primitives::parse_product_symbol(*text);
  }
  if (!parsed) return std::unexpected(core_failure(parsed.error()));
  return ProductSymbolArg{*parsed};
}

namespace {

// --- OperatorContext ------------------------------------------------------

context::ApplicationContext get_operator_context() { return context::app_context(); }

std::string contract_address(const context::ApplicationContext& self) {
  // The raw contract address bytes in hex, behind a 0x prefix.
  return "0x" + hex_encode(self.contract_address);
}

// --- ProductSymbol --------------------------------------------------------

zol::Result<ProductSymbol> make_product_symbol(std::string_view symbol) {
  return primitives::parse_product_symbol(symbol);
}

// The sequence-length slot: len() of every symbol is the fixed kProductSymbolBytes, whatever its
// content.
Py_ssize_t product_symbol_length(PyObject*) noexcept {
  return static_cast<Py_ssize_t>(primitives::kProductSymbolBytes);
}

// The hash input for record_hash: the symbol is appended to the SipHash-1-3 state in the form
// hash_append writes it.
void product_symbol_hash_input(SipHasher13& hasher, const ProductSymbol& symbol) {
  primitives::hash_append(hasher, symbol);
}

bool is_perpetual(const ProductSymbol& self) { return primitives::is_perpetual(self); }
bool is_future(const ProductSymbol& self) { return primitives::is_future(self); }
std::optional<specs::Quarter> symbol_futures_quarter(const ProductSymbol& self) {
  return specs::futures_quarter(self);
}
nlohmann::ordered_json price_metadata(const ProductSymbol& self) {
  return accounting::price_metadata_to_json(accounting::price_metadata_of(self));
}

// --- TokenSymbol ----------------------------------------------------------

TokenSymbol from_address(primitives::TokenAddress address) {
  // Both TokenSymbol helpers read the global application context at call time, so they map
  // addresses under whatever context app_context returns then.
  return context::token_symbol_for(context::app_context(), address);
}

primitives::TokenAddress token_address(const TokenSymbol& self) {
  return context::token_address(context::app_context(), self);
}

}  // namespace

// Registers common's own members in order: the function, then the three classes, then
// ZolCommonError.
void register_common(Module& module) {
  module.add_function(function<"get_operator_context", &get_operator_context>());

  // ProductSymbol is built by parsing its text, gets str and repr from the core's formatters,
  // structural equality, a record hash and a deep copy by value.
  ClassBuilder<ProductSymbol>()
      .constructor<&make_product_symbol, "symbol">()
      .str<&primitives::product_symbol_text>()
      .repr<static_cast<std::string (*)(const ProductSymbol&)>(&primitives::debug_form)>()
      .slot(Py_sq_length, reinterpret_cast<void*>(&product_symbol_length))
      .structural_eq()
      .record_hash<&product_symbol_hash_input>()
      .deep_copy()
      .def(method<"is_perpetual", &is_perpetual>())
      .def(method<"is_future", &is_future>())
      .def(method<"futures_quarter", &symbol_futures_quarter>())
      .def(method<"price_metadata", &price_metadata>())
      .add_to(module);

  ClassBuilder<TokenSymbol>()
      .enumeration({{"USDC", TokenSymbol::kUsdc}, {"ZOL", TokenSymbol::kZol}})
      .def(class_method<"from_address", &from_address, "address">())
      .def(method<"address", &token_address>())
      .add_to(module);

  // contract_address is computed as hex text, while chain_id exposes the field directly.
  ClassBuilder<context::ApplicationContext>(
      "Application-layer environment information, held globally so that functions need not "
      "pass it around.")
      .property(property<"contract_address", &contract_address>())
      .property(member<"chain_id", &context::ApplicationContext::chain_id>())
      .add_to(module);

  module.add_exception<ZolCommonError>();
}

}  // namespace zol::py

// The product-specs classes registered outside zol_python.common.specs:
// SpecsKey and TradableProductKey (zol_python.common.state.keys) and
// TradableProductParameters (zol_python.common.state).
#include <optional>
#include <string>
#include <vector>

#include "bind/class_builder.h"
#include "bind/json.h"
#include "exceptions.h"
#include "h256.h"
#include "product_symbol.h"
#include "specs.h"
#include "specs/serialized_forms.h"

namespace zol::py {

using specs::Quarter;
using specs::SpecsKey;
using specs::SpecsKind;
using specs::TradableProductKey;
using specs::TradableProductParameters;

namespace {

// --- SpecsKey ----------------------------------------------------------------

zol::Result<SpecsKey> make_specs_key(SpecsKind kind, std::string name) {
  // Takes the name by value and moves it on to the core, so the converted string is handed over
  // without a further copy. A name or kind the core refuses comes back as the Result's error.
  return specs::make_specs_key(kind, std::move(name));
}
// Produces the 32-byte H256 form that the decode_key class method reads back through
// decode_specs_key.
H256 encode_specs_key(const SpecsKey& self) { return specs::encode_key(self); }
zol::Result<SpecsKey> decode_specs_key(H256 value) { return specs::decode_specs_key(value); }
// Asks the core which tradable products of this specs exist at current_time. The answer is a list
// of TradableProductKey, or the core's error.
zol::Result<std::vector<TradableProductKey>> current_tradable_products(
    const SpecsKey& self, specs::Instant current_time) {
  return specs::current_tradable_products(self, current_time);
}
// Only the kind is consulted, so two keys of the same kind with different names always give the
// same answer. The optional lets a kind give no answer at all.
std::optional<bool> has_lifecycle(const SpecsKey& self) { return specs::has_lifecycle(self.kind); }
std::string specs_key_debug_form(const SpecsKey& self) { return specs::debug_form(self); }
// This is the hook behind record_hash. It feeds the key to the core's hash_append, so the Python
// hash comes from the same SipHasher13 input as the core's.
void specs_key_hash_input(SipHasher13& hasher, const SpecsKey& self) {
  specs::hash_append(hasher, self);
}

// --- TradableProductKey ------------------------------------------------------

// A key whose payload would not fit the 32 bytes is refused here rather than
// cut when encoded: a cut key could never be decoded back.
zol::Result<TradableProductKey> make_tradable_product_key(
    SpecsKey specs, std::optional<TradableProductParameters> parameters) {
  // The specs key is moved into the core call. A missing parameters value is a valid key with no
  // parameters, not an error.
  return specs::make_tradable_product_key(std::move(specs), parameters);
}
H256 encode_tradable_product_key(const TradableProductKey& self) {
  return specs::encode_key(self);
}
zol::Result<TradableProductKey> decode_tradable_product_key(H256 value) {
  return specs::decode_tradable_product_key(value);
}
// Derives the product symbol from the key through the core's product_symbol.
primitives::ProductSymbol as_product_symbol(const TradableProductKey& self) {
  return specs::product_symbol(self);
}
std::string tradable_product_key_debug_form(const TradableProductKey& self) {
  return specs::debug_form(self);
}
void tradable_product_key_hash_input(SipHasher13& hasher, const TradableProductKey& self) {
  specs::hash_append(hasher, self);
}

// --- TradableProductParameters -----------------------------------------------

TradableProductParameters quarterly_expiry_future(Quarter quarter) { return {quarter}; }
// The single field that QuarterlyExpiryFuture sets is read back here. The aggregate {quarter}
// above fills nothing else.
Quarter product_futures_quarter(const TradableProductParameters& self) { return self.quarter; }
// A dict that does not match the form is a ValueError, as for every
// from_dict reader.
std::expected<TradableProductParameters, DictMismatch> parameters_from_dict(JsonArg ob) {
  // The JSON value is parsed by the core first. Only its error message survives into DictMismatch;
  // the error's own type is dropped.
  zol::Result<TradableProductParameters> read = specs::parameters_from_json(ob.value);
  if (!read) return std::unexpected(DictMismatch{read.error().message()});
  return *read;
}
std::string parameters_debug_form(const TradableProductParameters& self) {
  return specs::debug_form(self);
}
void parameters_hash_input(SipHasher13& hasher, const TradableProductParameters& self) {
  specs::hash_append(hasher, self);
}

}  // namespace

// The properties use member rather than member_rw, so kind and name are read-only from Python.
// structural_order gives the class comparisons from its fields, and deep_copy adds __deepcopy__.
void register_specs_key(Module& module) {
  ClassBuilder<SpecsKey>("Common key for all specs kind.")
      .constructor<&make_specs_key, "kind", "name">()
      .property(member<"kind", &SpecsKey::kind>())
      .property(member<"name", &SpecsKey::name>())
      .def(method<"encode_key", &encode_specs_key>())
      .def(class_method<"decode_key", &decode_specs_key, "value">())
      .def(method<"current_tradable_products", &current_tradable_products, "current_time">())
      .def(method<"has_lifecycle", &has_lifecycle>())
      .repr<&specs_key_debug_form>()
      .structural_order()
      .record_hash<&specs_key_hash_input>()
      .deep_copy()
      .add_to(module);
}

void register_tradable_product_key(Module& module) {
  // The layout matches SpecsKey's registration, with no docstring and as_product_symbol instead of
  // current_tradable_products and has_lifecycle.
  ClassBuilder<TradableProductKey>()
      .constructor<&make_tradable_product_key, "specs", "parameters">()
      .property(member<"specs", &TradableProductKey::specs>())
      .property(member<"parameters", &TradableProductKey::parameters>())
      .def(method<"encode_key", &encode_tradable_product_key>())
      .def(class_method<"decode_key", &decode_tradable_product_key, "value">())
      .def(method<"as_product_symbol", &as_product_symbol>())
      .repr<&tradable_product_key_debug_form>()
      .structural_order()
      .record_hash<&tradable_product_key_hash_input>()
      .deep_copy()
      .add_to(module);
}

void register_tradable_product_parameters(Module& module) {
  // No constructor is registered, so instances come from the QuarterlyExpiryFuture or from_dict
  // class methods. Unlike the two key classes, no deep_copy is added.
  ClassBuilder<TradableProductParameters>()
      .def(class_method<"QuarterlyExpiryFuture", &quarterly_expiry_future, "quarter">())
      .def(method<"futures_quarter", &product_futures_quarter>())
      .def(class_method<"from_dict", &parameters_from_dict, "ob">())
      .repr<&parameters_debug_form>()
      .structural_order()
      .record_hash<&parameters_hash_input>()
      .add_to(module);
}

}  // namespace zol::py

// The item model's classes of zol_python.common.state: ItemKind, Item and
// the item records that belong to no other area.
#include "items.h"

#include <array>
#include <utility>

#include "abi/encode.h"
#include "byte_values.h"
#include "decimal.h"
#include "enums.h"
#include "exceptions.h"
#include "h256.h"
#include "item_surface.h"
#include "items/leaf_codec.h"
#include "keys.h"
#include "product_symbol.h"
#include "specs.h"
#include "state_members.h"

namespace zol::py {

// --- the ordinal map ---------------------------------------------------------

Converted<items::BookOrdinals> Converter<items::BookOrdinals>::from_py(PyObject* obj) {
  // Only a dict or a dict subclass passes this check. Any other object fails with a wrong-type
  // error that names "dict".
  if (!PyDict_Check(obj)) return std::unexpected(wrong_type(obj, kTypeName));
  items::BookOrdinals out;
  Py_ssize_t pos = 0;
  PyObject* key = nullptr;  // borrowed from the dict
  PyObject* value = nullptr;
  // The converters below run no Python code, so the dict cannot change
  // while it is walked.
  while (PyDict_Next(obj, &pos, &key, &value)) {
    // A key may be a ProductSymbol or a str. The first key or value that fails to convert stops
    // the walk, and its error is returned unchanged with the partial map discarded.
    Converted<ProductSymbolArg> symbol = Converter<ProductSymbolArg>::from_py(key);
    if (!symbol) return std::unexpected(std::move(symbol.error()));
    Converted<std::uint64_t> ordinal = Converter<std::uint64_t>::from_py(value);
    if (!ordinal) return std::unexpected(std::move(ordinal.error()));
    // insert_or_assign keeps the later value when two keys convert to the same symbol, such as a
    // ProductSymbol followed by its str form. The value met last in dict order is the one stored.
    out.insert_or_assign(symbol->value, *ordinal);
  }
  return out;
}

// Builds a new dict from ProductSymbol instances to ints, in the map's own iteration order.
Ref Converter<items::BookOrdinals>::to_py(const items::BookOrdinals& ordinals) {
  Ref dict = check(Ref::steal(PyDict_New()));
  for (const auto& [symbol, ordinal] : ordinals) {
    Ref key = zol::py::to_py(symbol);
    Ref value = zol::py::to_py(ordinal);
    // PyDict_SetItem takes its own references to key and value, so each Ref releases its reference
    // at the end of the pass. A failure raises the pending Python error.
    if (PyDict_SetItem(dict.get(), key.get(), value.get()) != 0) throw_python_error();
  }
  return dict;
}

namespace item_surface_detail {

// Computes the encoded size first, then allocates a bytes object of exactly that size and encodes
// straight into its buffer. encode_into must fill the whole span, since the buffer starts
// uninitialized.
Ref new_encoded_bytes(const abi::TokenTree& tree) {
  const abi::TokenRef root = tree.root();
  const std::size_t size = abi::encoded_size(root);
  // With a null data pointer, PyBytes_FromStringAndSize leaves the contents unset. check raises if
  // the allocation fails.
  Ref out = check(Ref::steal(PyBytes_FromStringAndSize(nullptr, Py_ssize_t(size))));
  abi::encode_into(root, {reinterpret_cast<std::uint8_t*>(PyBytes_AS_STRING(out.get())), size});
  return out;
}

}  // namespace item_surface_detail

namespace {

using items::ItemKind;

// --- ItemKind ----------------------------------------------------------------

// A value in 0..255 that names no kind.
struct NotAnItemKind {
  std::uint8_t value;
};

}  // namespace

template <>
struct ErrorMapping<NotAnItemKind> {
  // Raises ValueError with the message "v is not a valid ItemKind", where v is the rejected value.
  [[noreturn, gnu::cold]] static void raise(const NotAnItemKind& e) {
    zol::py::raise(PyExc_ValueError, std::to_string(e.value) + " is not a valid ItemKind");
  }
};

namespace {

// Backs the ItemKind(value) constructor. A value that item_kind_from_value maps to a kind yields
// that kind. Any other value yields NotAnItemKind, which the mapping above turns into ValueError.
std::expected<ItemKind, NotAnItemKind> make_item_kind(std::uint8_t value) {
  if (std::optional<ItemKind> kind = items::item_kind_from_value(value)) return *kind;
  return std::unexpected(NotAnItemKind{value});
}

// The order of ItemKind.discriminants, which is not the order of the values.
constexpr std::array<ItemKind, items::kItemKindCount> kDiscriminantsOrder = {
    ItemKind::kEmpty,     ItemKind::kTrader,        ItemKind::kStrategy,
    ItemKind::kPosition,  ItemKind::kBookOrder,     ItemKind::kPrice,
    ItemKind::kInsuranceFund, ItemKind::kStats,     ItemKind::kSigner,
    ItemKind::kSpecs,     ItemKind::kTradableProduct, ItemKind::kInsuranceFundContribution,
    ItemKind::kEpochMetadata};

// --- Item --------------------------------------------------------------------

ItemKind item_kind_of(const items::Item& self) { return items::item_kind(self); }

// An Empty item encodes to an empty bytes object without building a token tree. Every other kind
// takes the same path as the per-record abi_encoded_value.
Annotated<"bytes"> item_encoded_value(const items::Item& self) {
  if (std::holds_alternative<items::Empty>(self.inner)) return {to_py(BytesView{})};
  abi::TokenTree tree;
  items::item_into_token(tree, self);
  return {item_surface_detail::new_encoded_bytes(tree)};
}

// The per-record class method fixes the kind by its record type; here the caller chooses the kind
// used to decode the bytes.
zol::Result<items::Item> item_decode(ItemKind kind, BytesView abi_encoded_value) {
  return items::abi_decode_value_into_item(kind, abi_encoded_value.data);
}

// ItemKey is a variant, so the key's type is known only at run time. The visit converts whichever
// alternative was decoded into its own Python key class. A decode failure is raised at once
// instead of being returned.
Ref item_decode_key(ItemKind kind, H256 encoded_key) {
  zol::Result<items::ItemKey> key = items::decode_item_key(kind, encoded_key);
  if (!key) raise_error(key.error());
  return std::visit([](const auto& k) { return to_py(k); }, *key);
}

// Serves as Item's repr.
std::string item_debug_form(const items::Item& self) { return items::debug_form(self); }

// --- records -----------------------------------------------------------------

items::Stats default_stats() { return {}; }

// The outer braces build the Signer and the inner braces build its first member from the hash.
items::Signer make_signer(primitives::Hash inner) { return {{inner}}; }

items::Specs make_specs(std::string inner) { return {{std::move(inner)}}; }
// Wraps the stored text as a specs expression and evaluates it for the given kind. Any failure
// comes back as the Result's error.
zol::Result<specs::ProductSpecs> as_product_specs(const items::Specs& self,
                                                  specs::SpecsKind specs_kind) {
  return specs::as_product_specs(specs::SpecsExpr{self.inner.text}, specs_kind);
}

items::EpochMetadata default_epoch_metadata() { return {}; }

}  // namespace

// Registers ItemKind as an enumeration without int behaviour, then attaches a discriminants dict
// mapping each kind's name to its numeric value. Dicts keep insertion order, so Python sees
// kDiscriminantsOrder, not the order of the list below.
void register_item_kind(Module& module) {
  using K = ItemKind;
  PyTypeObject* type = ClassBuilder<ItemKind>()
                           .constructor<&make_item_kind, "value">()
                           .enumeration({{"Empty", K::kEmpty},
                                         {"Trader", K::kTrader},
                                         {"Strategy", K::kStrategy},
                                         {"Position", K::kPosition},
                                         {"BookOrder", K::kBookOrder},
                                         {"Price", K::kPrice},
                                         {"InsuranceFund", K::kInsuranceFund},
                                         {"Stats", K::kStats},
                                         {"Signer", K::kSigner},
                                         {"Specs", K::kSpecs},
                                         {"InsuranceFundContribution", K::kInsuranceFundContribution},
                                         {"EpochMetadata", K::kEpochMetadata},
                                         {"TradableProduct", K::kTradableProduct}},
                                        /*with_int=*/false)
                           .add_to(module);
  Ref discriminants = check(Ref::steal(PyDict_New()));
  for (ItemKind kind : kDiscriminantsOrder) {
    const std::string name(items::item_kind_name(kind));
    // The uint8 cast makes each value a plain int in 0..255 rather than an ItemKind instance.
    Ref value = to_py(static_cast<std::uint8_t>(kind));
    if (PyDict_SetItemString(discriminants.get(), name.c_str(), value.get()) != 0)
      throw_python_error();
  }
  // This can only happen after add_to, which returns the built type object.
  detail::set_class_attribute(type, "discriminants", discriminants);
}

// No constructor is defined here. The only instances this file produces come from as_item and the
// decode class methods.
void register_item(Module& module) {
  ClassBuilder<items::Item>()
      .def(method<"item_kind", &item_kind_of>())
      .def(method<"abi_encoded_value", &item_encoded_value>())
      .def(class_method<"abi_decode_value_into_item", &item_decode, "kind", "abi_encoded_value">())
      .def(class_method<"decode_key", &item_decode_key, "kind", "encoded_key">())
      .repr<&item_debug_form>()
      .structural_eq()
      .deep_copy()
      .add_to(module);
}

void register_book_order(Module& module) {
  using R = items::BookOrder;
  ClassBuilder<R> b("A Bid or Ask in the orderbook (maker order)");
  // The properties are read-write views of the record's fields. add_item_surface then adds the
  // shared item members, and add_to registers the class.
  b.record_constructor()
      .property(member_rw<"side", &R::side>("Bid = 0, Ask = 1"))
      .property(member_rw<"amount", &R::amount>("Order amount"))
      .property(member_rw<"price", &R::price>("Price offered to takers"))
      .property(member_rw<"trader_address", &R::trader_address>("Maker address"))
      .property(member_rw<"strategy_id_hash", &R::strategy_id_hash>("Maker strategy identifier"))
      .property(member_rw<"book_ordinal", &R::book_ordinal>(
          "Per market ordinal sequencing inclusion in the order book"))
      .property(member_rw<"time_value", &R::time_value>(
          "Time stamp of the post order transaction"));
  add_item_surface(b).add_to(module);
}

void register_stats(Module& module) {
  using R = items::Stats;
  ClassBuilder<R> b(
      "A trader statistics value. This is used to store verified data like trade\n"
      "volume data for trade mining.");
  b.record_constructor()
      .property(member_rw<"maker_volume", &R::maker_volume>(
          "The maker volume of the trader during this trade mining period"))
      .property(member_rw<"taker_volume", &R::taker_volume>(
          "The taker volume of the trader during this trade mining period"))
      .def(class_method<"default", &default_stats>());
  add_item_surface(b).add_to(module);
}

void register_signer(Module& module) {
  ClassBuilder<items::Signer> b;
  b.constructor<&make_signer, "inner">();
  add_item_surface(b).add_to(module);
}

void register_specs_item(Module& module) {
  ClassBuilder<items::Specs> b;
  // as_product_specs is an instance method that takes the kind to evaluate against.
  b.constructor<&make_specs, "inner">().def(
      method<"as_product_specs", &as_product_specs, "specs_kind">());
  add_item_surface(b).add_to(module);
}

void register_tradable_product(Module& module) {
  ClassBuilder<items::TradableProduct> b;
  // Only the record constructor and the shared item surface are added; no field properties are
  // declared.
  b.record_constructor();
  add_item_surface(b).add_to(module);
}

void register_epoch_metadata(Module& module) {
  using R = items::EpochMetadata;
  ClassBuilder<R> b("Metadata about an epoch that has been transitioned.");
  // default, like Stats.default, returns a record built from {}.
  b.record_constructor()
      .property(member_rw<"zol_fee_pool", &R::zol_fee_pool>(
          "The ZOL fee pool. This represents the total ZOL fees collected in this epoch and are\n"
          "distributed among custodians during a valid checkpoint."))
      .property(member_rw<"next_book_ordinals", &R::next_book_ordinals>(
          "The next book ordinals for all of the active markets. This mapping\n"
          "allows follower nodes to reliably generate the market index from the\n"
          "sparse merkle tree. The ordinals are logged at the end of the epoch and are None if "
          "this is\n"
          "the current epoch."))
      .def(class_method<"default", &default_epoch_metadata>());
  add_item_surface(b).add_to(module);
}

}  // namespace zol::py

// QuenteralSMT and MerkleProof of zol_python.common.state.
//
// Every wrapper is one call of the state tree core (state/state_tree.h).
// Readers take `const StateTree&` (a shared borrow of the object), writers
// `StateTree&` (an exclusive borrow), so a write cannot run while another
// method of the same object runs; arguments are converted before either.
// Calls that work long on the tree alone (proofs, copies) let other Python
// threads run meanwhile (bind/unlocked.h).
#include "state_tree.h"

#include <optional>
#include <utility>
#include <vector>

#include "bind/class_builder.h"
#include "bind/unlocked.h"
#include "decimal.h"
#include "exceptions.h"
#include "h256.h"
#include "items.h"
#include "keys.h"
#include "list_of.h"
#include "product_symbol.h"
#include "specs.h"
#include "state.h"
#include "state/genesis.h"
#include "state/proof_verification.h"
#include "state_members.h"

namespace zol::py {

void ErrorMapping<state::StateError>::raise(const state::StateError& error) {
  if (const auto* common = std::get_if<zol::Error>(&error)) raise_error(*common);
  const state::TreeFailure& failure = std::get<state::TreeFailure>(error);
  if (failure.step == state::TreeStep::kProofRead)
    zol::py::raise(exception_type<ZolCommonError>(), failure.message());
  zol::py::raise(PyExc_ValueError, failure.message());
}

namespace {

// The specifications of genesis: a dict from SpecsKey to str, in the dict's
// iteration order (which does not change the root).
struct GenesisSpecsArg {
  std::vector<state::GenesisSpecs> entries;
};

// Keys and items: a sequence (not a str) of (H256, Item or None) tuples,
// converted once before the call runs (the leaves a proof is checked
// against, a batch of writes).
struct KeyedItemsArg {
  std::vector<state::KeyedItem> items;
};

// The same, each item left in its object for the call to copy once, to
// where it keeps it (a new tree's leaves). The sequence holds the pairs and
// they the items, which stay as they are while no Python code runs.
struct KeyedItemPlacesArg {
  Ref sequence;
  std::vector<H256> keys;
  std::vector<const items::Item*> items;  // null: None
};

constexpr const char* kKeyedItemsTypeName = "Sequence";
constexpr const char* kKeyedItemsAnnotation = "Sequence[tuple[H256, Item | None]]";

// for_each_keyed_item calls reserve(number of pairs), then add(key, item)
// for each pair of `obj`, `item` borrowed from the pair, and returns the
// sequence that holds the pairs.
template <class Reserve, class Add>
Converted<Ref> for_each_keyed_item(PyObject* obj, const Reserve& reserve, const Add& add) {
  if (PyUnicode_Check(obj) || !PySequence_Check(obj))
    return std::unexpected(wrong_type(obj, kKeyedItemsTypeName));
  Ref fast = Ref::steal(PySequence_Fast(obj, "expected a sequence"));
  if (!fast) return std::unexpected(pending_failure());
  const Py_ssize_t size = PySequence_Fast_GET_SIZE(fast.get());
  PyObject** elements = PySequence_Fast_ITEMS(fast.get());  // borrowed from `fast`
  reserve(std::size_t(size));
  for (Py_ssize_t i = 0; i < size; ++i) {
    PyObject* pair = elements[i];
    if (!PyTuple_Check(pair)) return std::unexpected(wrong_type(pair, "tuple"));
    if (PyTuple_GET_SIZE(pair) != 2)
      return std::unexpected(ConvertError{PyExc_TypeError, "expected a (key, item) pair"});
    Converted<H256> key = Converter<H256>::from_py(PyTuple_GET_ITEM(pair, 0));
    if (!key) return std::unexpected(std::move(key.error()));
    if (Converted<void> added = add(*key, PyTuple_GET_ITEM(pair, 1)); !added)
      return std::unexpected(std::move(added.error()));
  }
  return fast;
}

}  // namespace

template <>
struct Converter<KeyedItemsArg> {
  static constexpr const char* kTypeName = kKeyedItemsTypeName;
  static constexpr const char* kArgAnnotation = kKeyedItemsAnnotation;
  static Converted<KeyedItemsArg> from_py(PyObject* obj) {
    KeyedItemsArg out;
    const auto reserve = [&](std::size_t size) { out.items.reserve(size); };
    const auto add = [&](const H256& key, PyObject* item_obj) -> Converted<void> {
      Converted<std::optional<items::Item>> item =
          Converter<std::optional<items::Item>>::from_py(item_obj);
      if (!item) return std::unexpected(std::move(item.error()));
      out.items.emplace_back(key, std::move(*item));
      return {};
    };
    Converted<Ref> walked = for_each_keyed_item(obj, reserve, add);
    if (!walked) return std::unexpected(std::move(walked.error()));
    return out;
  }
};

template <>
struct Converter<KeyedItemPlacesArg> {
  static constexpr const char* kTypeName = kKeyedItemsTypeName;
  static constexpr const char* kArgAnnotation = kKeyedItemsAnnotation;
  static Converted<KeyedItemPlacesArg> from_py(PyObject* obj) {
    KeyedItemPlacesArg out;
    const auto reserve = [&](std::size_t size) {
      out.keys.reserve(size);
      out.items.reserve(size);
    };
    const auto add = [&](const H256& key, PyObject* item_obj) -> Converted<void> {
      const items::Item* item = nullptr;  // None deletes
      if (item_obj != Py_None) {
        Converted<const items::Item*> record = record_to_copy<items::Item>(item_obj);
        if (!record) return std::unexpected(std::move(record.error()));
        item = *record;
      }
      out.keys.push_back(key);
      out.items.push_back(item);
      return {};
    };
    Converted<Ref> walked = for_each_keyed_item(obj, reserve, add);
    if (!walked) return std::unexpected(std::move(walked.error()));
    out.sequence = std::move(*walked);
    return out;
  }
};

template <>
struct Converter<GenesisSpecsArg> {
  static constexpr const char* kTypeName = "dict";
  static constexpr const char* kArgAnnotation = "dict[SpecsKey, str]";
  // Runs no Python code (type checks and copies only), so the dict cannot
  // change while it is walked.
  static Converted<GenesisSpecsArg> from_py(PyObject* obj) {
    if (!PyDict_Check(obj)) return std::unexpected(wrong_type(obj, kTypeName));
    GenesisSpecsArg out;
    out.entries.reserve(static_cast<std::size_t>(PyDict_GET_SIZE(obj)));
    Py_ssize_t pos = 0;
    PyObject *key, *value;  // borrowed from the dict
    while (PyDict_Next(obj, &pos, &key, &value)) {
      Converted<specs::SpecsKey> specs_key = Converter<specs::SpecsKey>::from_py(key);
      if (!specs_key) return std::unexpected(std::move(specs_key.error()));
      Converted<std::string> text = Converter<std::string>::from_py(value);
      if (!text) return std::unexpected(std::move(text.error()));
      out.entries.emplace_back(std::move(*specs_key), std::move(*text));
    }
    return out;
  }
};

namespace {

using state::StateError;
using state::StateTree;

template <class T>
using Returned = std::expected<T, StateError>;

StateTree make_tree() { return {}; }

H256 root(const StateTree& self) { return self.root(); }

template <state::StateKey K>
Returned<std::optional<state::RecordOf<K>>> get(const StateTree& self, K key) {
  return state::get(self, key);
}

template <state::StateKey K>
Returned<H256> store(StateTree& self, K key, std::optional<state::RecordOf<K>> maybe_inner) {
  return state::store(self, key, std::move(maybe_inner));
}

template <state::StateKey K>
Returned<state::Entries<K>> list(const StateTree& self) {
  return state::list<K>(self);
}

template <state::SymbolKey K>
Returned<state::Entries<K>> list_for_symbol(const StateTree& self, ProductSymbolArg symbol) {
  return state::list_for_symbol<K>(self, symbol.value);
}

Returned<H256> store_item_by_key(StateTree& self, H256 key, std::optional<items::Item> maybe_inner) {
  return state::store_item_by_key(self, key, std::move(maybe_inner));
}

Returned<std::vector<std::pair<H256, items::Item>>> all_leaves(const StateTree& self) {
  return state::all_leaves(self);
}

Returned<smt::CompiledMerkleProof> merkle_proof(const StateTree& self, ListOf<H256> keys) {
  WithoutInterpreterLock unlocked;
  return state::merkle_proof(self, keys.values);
}

zol::Result<bool> verify_merkle_proof(H256 root, BytesView proof, KeyedItemsArg leaves) {
  return state::verify_merkle_proof(root, proof.data, leaves.items);
}

// Builds, and batch writes, hash the whole input at once: other Python
// threads run meanwhile (a batch holds the tree's exclusive borrow).
// The items are copied out of their objects first, with the lock held.
zol::Result<StateTree> from_leaves(KeyedItemPlacesArg leaves, std::optional<H256> expected_root) {
  zol::Result<state::CheckedLeaves> checked =
      state::check_leaves(std::move(leaves.keys), leaves.items);
  if (!checked) return std::unexpected(std::move(checked.error()));
  WithoutInterpreterLock unlocked;
  return state::from_leaves(std::move(*checked), expected_root);
}

Returned<H256> store_items(StateTree& self, KeyedItemsArg leaves) {
  WithoutInterpreterLock unlocked;
  return state::store_items(self, std::move(leaves.items));
}

// The tree cannot be copied implicitly (its store copies every entry), so
// the copy is made here; the new tree moves into the new object.
StateTree deep_copy_tree(const StateTree& self, DictArg /*memo*/) {
  WithoutInterpreterLock unlocked;
  return self.deep_copy();
}

// The new tree moves into the new object; a failure discards the partly
// built tree inside the core.
zol::Result<StateTree> from_genesis(const accounting::Balance& insurance_fund_cap,
                                    decimal::UnscaledI128 zol_fee_pool, GenesisSpecsArg specs,
                                    specs::Instant current_time) {
  return state::from_genesis(insurance_fund_cap, zol_fee_pool, specs.entries, current_time);
}

constexpr const char* kFromLeavesDoc =
    "A new tree holding the given (H256 key, Item) pairs, such as all_leaves() of another tree: "
    "the tree that store_item_by_key of each pair in order into an empty tree makes (a later "
    "pair for a key replaces an earlier one; None or the empty item deletes), built at once with "
    "each fork hashed once. Nothing is built when a pair fails the check of store_item_by_key, "
    "or when expected_root is given and the tree's root differs (ZolCommonError naming both).";

constexpr const char* kStoreItemsDoc =
    "Writes the (H256 key, Item or None) pairs as store_item_by_key of each in order would, and "
    "returns the new root; each fork the batch reaches is hashed once. Every pair is checked "
    "before the tree changes: a batch that fails leaves the tree as it was.";

// A view of the program; the object holding it outlives the conversion.
BytesView proof_bytes(const smt::CompiledMerkleProof& self) { return BytesView{self.program}; }

// Every writer shows the new value as an argument to pass (None deletes the
// leaf), although omitting it deletes as well.
constexpr auto kWriterShown = shown<"($self, key, maybe_inner)">;

// The getter, writer and listing of one kind, in that order.
template <FixedString Getter, FixedString Writer, FixedString Listing, class K>
void kind_members(ClassBuilder<StateTree>& b) {
  b.def(method<Getter, &get<K>, "key">())
      .def(method<Writer, &store<K>, "key", "maybe_inner">(kWriterShown))
      .def(method<Listing, &list<K>>());
}

}  // namespace

void register_state_tree(Module& module) {
  {
    ClassBuilder<StateTree> b("Wrapped Quenteral Sparse Merkle Tree.");
    b.constructor<&make_tree>()
        .def(class_method<"from_genesis", &from_genesis, "insurance_fund_cap", "zol_fee_pool",
                          "specs", "current_time">())
        .def(class_method<"from_leaves", &from_leaves, "leaves", "expected_root">(kFromLeavesDoc))
        .def(method<"root", &root>());
    kind_members<"trader", "store_trader", "all_traders", keys::TraderKey>(b);
    kind_members<"strategy", "store_strategy", "all_strategies", keys::StrategyKey>(b);
    kind_members<"position", "store_position", "all_positions", keys::PositionKey>(b);
    kind_members<"book_order", "store_book_order", "all_book_orders", keys::BookOrderKey>(b);
    kind_members<"price", "store_price", "all_prices", keys::PriceKey>(b);
    kind_members<"insurance_fund", "store_insurance_fund", "all_insurance_funds",
                 keys::InsuranceFundKey>(b);
    kind_members<"stats", "store_stats", "all_stats", keys::StatsKey>(b);
    kind_members<"signer", "store_signer", "all_signers", keys::SignerKey>(b);
    kind_members<"specs", "store_specs", "all_specs", specs::SpecsKey>(b);
    kind_members<"tradable_product", "store_tradable_product", "all_tradable_products",
                 specs::TradableProductKey>(b);
    kind_members<"insurance_fund_contribution", "store_insurance_fund_contribution",
                 "all_insurance_fund_contributions", keys::InsuranceFundContributionKey>(b);
    kind_members<"epoch_metadata", "store_epoch_metadata", "all_epoch_metadatas",
                 keys::EpochMetadataKey>(b);
    b.def(method<"all_prices_for_symbol", &list_for_symbol<keys::PriceKey>, "symbol">())
        .def(method<"all_positions_for_symbol", &list_for_symbol<keys::PositionKey>, "symbol">())
        .def(method<"all_book_orders_for_symbol", &list_for_symbol<keys::BookOrderKey>,
                    "symbol">())
        .def(method<"store_item_by_key", &store_item_by_key, "key", "maybe_inner">(kWriterShown))
        .def(method<"store_items", &store_items, "leaves">(kStoreItemsDoc))
        .def(method<"all_leaves", &all_leaves>())
        .def(method<"merkle_proof", &merkle_proof, "keys">())
        .def(static_method<"verify_merkle_proof", &verify_merkle_proof, "root", "proof",
                           "leaves">())
        .def(method<"__deepcopy__", &deep_copy_tree, "_memo">())
        .repr<&state::facade_debug_form>()
        .add_to(module);
  }
  ClassBuilder<smt::CompiledMerkleProof>()
      .def(method<"as_bytes", &proof_bytes>())
      .repr<&state::proof_debug_form>()
      .add_to(module);
}

}  // namespace zol::py

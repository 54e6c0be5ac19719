// The state tree: the sparse Merkle tree bound to items.
//
// StateTree stores an `items::Item` under each 32-byte verified-state key;
// the tree's value word of an item is its leaf value (items/leaf_codec.h),
// so the root commits to the ABI encoding of every item. The operations
// here are the road of a state write and of its proof:
//
//   key record -> 32 bytes (keys/key_codec.h) -> Item -> leaf value -> tree
//
// Typed operations take a key record and work with the record type of its
// kind (KeyKind below); the untyped write takes the 32 bytes and an Item
// and checks only that byte 0 is the item's kind. Listings come back in no
// defined order.
//
// None of these functions takes a lock around a whole operation: a write
// is several store operations in a row, so writes to one tree must not run
// concurrently with anything else on it (the Python binding's exclusive
// borrow guarantees it).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/h256.h"
#include "base/internal_error.h"
#include "items/item.h"
#include "items/leaf_codec.h"
#include "keys/key_codec.h"
#include "smt/compile.h"
#include "smt/tree.h"
#include "specs/specs_key.h"
#include "specs/tradable_product.h"
#include "state/state_error.h"

namespace zol::state {

using StateTree = smt::SparseMerkleTree<items::Item>;

// KeyKind<K>::Record is the record stored under keys of type K.
template <class K>
struct KeyKind;

template <>
struct KeyKind<keys::TraderKey> {
  using Record = accounting::Trader;
};
template <>
struct KeyKind<keys::StrategyKey> {
  using Record = accounting::Strategy;
};
template <>
struct KeyKind<keys::PositionKey> {
  using Record = accounting::Position;
};
template <>
struct KeyKind<keys::BookOrderKey> {
  using Record = items::BookOrder;
};
template <>
struct KeyKind<keys::PriceKey> {
  using Record = accounting::Price;
};
template <>
struct KeyKind<keys::InsuranceFundKey> {
  using Record = accounting::InsuranceFund;
};
template <>
struct KeyKind<keys::StatsKey> {
  using Record = items::Stats;
};
template <>
struct KeyKind<keys::SignerKey> {
  using Record = items::Signer;
};
template <>
struct KeyKind<keys::InsuranceFundContributionKey> {
  using Record = accounting::InsuranceFundContribution;
};
template <>
struct KeyKind<keys::EpochMetadataKey> {
  using Record = items::EpochMetadata;
};
template <>
struct KeyKind<specs::SpecsKey> {
  using Record = items::Specs;
};
template <>
struct KeyKind<specs::TradableProductKey> {
  using Record = items::TradableProduct;
};

// key_word and decode_state_key are the key codec of each key type: the keys
// area's, or the product-specs area's for the two keys it owns.
template <class K>
H256 key_word(const K& key) {
  return keys::encode_key(key);
}
inline H256 key_word(const specs::SpecsKey& key) { return specs::encode_key(key); }
inline H256 key_word(const specs::TradableProductKey& key) { return specs::encode_key(key); }

template <class K>
[[nodiscard]] Result<K> decode_state_key(const H256& word) {
  if constexpr (std::is_same_v<K, specs::SpecsKey>) return specs::decode_specs_key(word);
  else if constexpr (std::is_same_v<K, specs::TradableProductKey>)
    return specs::decode_tradable_product_key(word);
  else return keys::decode_key<K>(word);
}

template <class K>
concept StateKey = requires { typename KeyKind<K>::Record; };

template <StateKey K>
using RecordOf = typename KeyKind<K>::Record;

// Keys whose record carries a product symbol (filtered listings).
template <class K>
concept SymbolKey = StateKey<K> && requires(const K& key) {
  { key.symbol } -> std::convertible_to<primitives::ProductSymbol>;
};

template <StateKey K>
using Entries = std::vector<std::pair<K, RecordOf<K>>>;

// invalid_item_message returns "invalid <Kind> item", the error of a typed
// read that finds an item of another kind under its key.
std::string invalid_item_message(items::ItemKind kind);

// write stores `item` under `key` (Empty deletes) and returns the new root.
// Errors: TreeFailure kUpdate; the root is then unchanged.
[[nodiscard]] StateResult<H256> write(StateTree& tree, const H256& key, items::Item item);

// get returns a copy of the record stored under `key`, or nullopt when the
// key is absent. Errors: TreeFailure kGet; `Other` "invalid <Kind> item"
// when an item of another kind is stored under the key.
template <StateKey K>
[[nodiscard]] StateResult<std::optional<RecordOf<K>>> get(const StateTree& tree, const K& key) {
  using R = RecordOf<K>;
  smt::TreeResult<items::Item> read = tree.get(key_word(key));
  if (!read) return std::unexpected(TreeFailure{TreeStep::kGet, std::move(read.error())});
  if (R* record = items::record_if<R>(*read)) return std::optional<R>(std::move(*record));
  if (std::holds_alternative<items::Empty>(read->inner)) return std::optional<R>();
  return std::unexpected(Error::other(invalid_item_message(items::kKindOf<R>)));
}

// store writes `record` under `key`, or deletes the key when `record` is
// nullopt, and returns the new root. Errors: as write.
template <StateKey K>
[[nodiscard]] StateResult<H256> store(StateTree& tree, const K& key,
                                      std::optional<RecordOf<K>> record) {
  items::Item item = record ? items::as_item(std::move(*record)) : items::Item{};
  return write(tree, key_word(key), std::move(item));
}

// check_item_fits_key fails with `Other` "key and item discriminant
// mismatch" when the kind of `item` is not byte 0 of `key`.
[[nodiscard]] Result<void> check_item_fits_key(const H256& key, const items::Item& item);

// store_item_by_key writes `item` under the 32 bytes `key`, or deletes
// whatever is there when `item` is nullopt (without any check). Bytes 1-31
// of the key are not examined. Errors: `Other` "key and item discriminant
// mismatch" when the item's kind is not byte 0 of the key (the tree is then
// untouched); as write.
[[nodiscard]] StateResult<H256> store_item_by_key(StateTree& tree, const H256& key,
                                                  std::optional<items::Item> item);

// KeyedItem: what one untyped write takes: the 32 bytes of a key and the
// item to store under it, or nullopt to delete whatever is there.
using KeyedItem = std::pair<H256, std::optional<items::Item>>;

// from_leaves returns a new tree holding `leaves`: the tree, with the same
// store entries, that store_item_by_key of each pair in order into an empty
// tree makes (a later pair for a key wins; nullopt or an Empty item
// deletes). Each fork is hashed once. Every pair is checked before anything
// is built. Errors: `Other` "key and item discriminant mismatch" for the
// first pair whose item's kind is not byte 0 of its key; with
// `expected_root`, `Other` "root mismatch: expected 0x…, built 0x…" when
// the tree built has another root (the tree is then dropped).
[[nodiscard]] Result<StateTree> from_leaves(std::vector<KeyedItem> leaves,
                                            const std::optional<H256>& expected_root = {});

// CheckedLeaves: the writes of a from_leaves, checked, their items copied
// to where the tree keeps them (see smt/write_columns.h).
using CheckedLeaves = smt::WriteColumns<items::Item>;

// check_leaves takes untyped writes whose items live elsewhere (in objects
// of the caller's language, say): write i stores *items[i] under keys[i],
// or deletes whatever is there when items[i] is null. It checks every write
// as store_item_by_key does and copies the items (the Empty item for null),
// on two cores when there are many; the items must not change meanwhile.
// Errors: `Other` "key and item discriminant mismatch" for the first write
// that fails the check. Throws std::bad_alloc, having kept nothing.
[[nodiscard]] Result<CheckedLeaves> check_leaves(std::vector<H256> keys,
                                                 std::span<const items::Item* const> items);

// from_leaves of checked leaves: as above, with no copy of the items.
[[nodiscard]] Result<StateTree> from_leaves(CheckedLeaves leaves,
                                            const std::optional<H256>& expected_root = {});

// store_items writes `items` as store_item_by_key of each pair in order
// would, all at once, and returns the new root. Every pair is checked
// before the tree changes. Errors, the tree then unchanged: `Other` "key
// and item discriminant mismatch" for the first pair that fails the check;
// TreeFailure kUpdate when the store fails (see SparseMerkleTree::
// apply_batch). Throws std::bad_alloc with the tree unchanged.
[[nodiscard]] StateResult<H256> store_items(StateTree& tree, std::vector<KeyedItem> items);

namespace detail {

// leaves_of returns (key word, record) for every leaf holding an R, copied
// out under the store's leaves lock. Errors: TreeFailure kGet.
template <class R>
[[nodiscard]] StateResult<std::vector<std::pair<H256, R>>> leaves_of(const StateTree& tree) {
  std::vector<std::pair<H256, R>> out;
  smt::TreeResult<void> done = tree.store().for_each_leaf([&](const H256& key, const items::Item& item) {
    if (const R* record = items::record_if<R>(item)) out.emplace_back(key, *record);
  });
  if (!done) return std::unexpected(TreeFailure{TreeStep::kGet, std::move(done.error())});
  return out;
}

// [[noreturn]] helper: a leaf of a kind whose key does not decode as a key
// of that kind; only an untyped write can have stored it.
[[noreturn, gnu::cold]] void key_item_mismatch(const Error& decode_error);

}  // namespace detail

// list returns every (key, record) of K's kind. Keys are decoded after the
// store's lock is released (a key decoder may raise diagnostic events).
// Errors: TreeFailure kGet. Throws InternalError "key item mismatch: " + the
// decoding error when a leaf of the kind has a key that does not decode as
// a K; nothing is returned then.
template <StateKey K>
[[nodiscard]] StateResult<Entries<K>> list(const StateTree& tree) {
  auto leaves = detail::leaves_of<RecordOf<K>>(tree);
  if (!leaves) return std::unexpected(std::move(leaves.error()));
  Entries<K> out;
  out.reserve(leaves->size());
  for (auto& [word, record] : *leaves) {
    Result<K> key = decode_state_key<K>(word);
    if (!key) detail::key_item_mismatch(key.error());
    out.emplace_back(std::move(*key), std::move(record));
  }
  return out;
}

// list_for_symbol is list, keeping the entries whose key's symbol is
// `symbol`. Every leaf of the kind is still decoded (and checked).
template <SymbolKey K>
[[nodiscard]] StateResult<Entries<K>> list_for_symbol(const StateTree& tree,
                                                      const primitives::ProductSymbol& symbol) {
  auto leaves = detail::leaves_of<RecordOf<K>>(tree);
  if (!leaves) return std::unexpected(std::move(leaves.error()));
  Entries<K> out;
  for (auto& [word, record] : *leaves) {
    Result<K> key = decode_state_key<K>(word);
    if (!key) detail::key_item_mismatch(key.error());
    if (key->symbol == symbol) out.emplace_back(std::move(*key), std::move(record));
  }
  return out;
}

// all_leaves returns (key word, item) for every leaf. Errors: TreeFailure kGet.
[[nodiscard]] StateResult<std::vector<std::pair<H256, items::Item>>> all_leaves(
    const StateTree& tree);

// merkle_proof returns the compiled proof of `keys` (any order, repeats
// allowed) against the current root; no keys give the empty program.
// Errors: TreeFailure kProofRead when reading a key's value fails;
// TreeFailure kProof when building or compiling the proof fails.
[[nodiscard]] StateResult<smt::CompiledMerkleProof> merkle_proof(const StateTree& tree,
                                                                 std::span<const H256> keys);

// debug_form returns "SparseMerkleTree { store: ConcurrentStore {
// branches_map: {…}, leaves_map: {…} }, root: H256(…), value: Item }", the
// maps in their iteration order.
std::string debug_form(const StateTree& tree);

// proof_debug_form returns "MerkleProof { inner: CompiledMerkleProof([…]) }",
// the debug form of the Python class that holds a compiled proof.
std::string proof_debug_form(const smt::CompiledMerkleProof& proof);

// facade_debug_form returns "QuenteralSMT { inner: " + debug_form + " }",
// the debug form of the Python class that holds a tree.
std::string facade_debug_form(const StateTree& tree);

}  // namespace zol::state

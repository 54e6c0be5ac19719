#include "state/state_tree.h"

#include <atomic>
#include <cstddef>
#include <limits>

#include "base/debug_format.h"
#include "base/parallel.h"

namespace zol::state {
namespace {

// Below this many keys a proof is built on one core: a thread costs about
// as much as reading this many values.
constexpr std::size_t kParallelProofKeys = 128;

}  // namespace

std::string invalid_item_message(items::ItemKind kind) {
  return "invalid " + std::string(items::item_kind_name(kind)) + " item";
}

StateResult<H256> write(StateTree& tree, const H256& key, items::Item item) {
  smt::TreeResult<H256> root = tree.update(key, std::move(item));
  if (!root) return std::unexpected(TreeFailure{TreeStep::kUpdate, std::move(root.error())});
  return *root;
}

Result<void> check_item_fits_key(const H256& key, const items::Item& item) {
  if (keys::discriminant_byte(items::item_kind(item)) != key.bytes[0])
    return std::unexpected(Error::other("key and item discriminant mismatch"));
  return {};
}

StateResult<H256> store_item_by_key(StateTree& tree, const H256& key,
                                    std::optional<items::Item> item) {
  if (!item) return write(tree, key, items::Item{});
  if (Result<void> fits = check_item_fits_key(key, *item); !fits)
    return std::unexpected(std::move(fits.error()));
  return write(tree, key, std::move(*item));
}

namespace {

// check_writes checks every pair as store_item_by_key does and then gives
// each nullopt the Empty item, which deletes, so that every pair holds the
// item to write. It works in place: the input may hold millions of items.
Result<void> check_writes(std::vector<KeyedItem>& items) {
  for (const auto& [key, item] : items) {
    if (!item) continue;
    if (Result<void> fits = check_item_fits_key(key, *item); !fits)
      return std::unexpected(std::move(fits.error()));
  }
  for (auto& [key, item] : items)
    if (!item) item.emplace();
  return {};
}

// The item a checked write holds.
constexpr auto kWrittenItem = [](KeyedItem& write) -> items::Item& { return *write.second; };

// with_expected_root returns `tree`, or the root mismatch error when
// `expected_root` is given and the tree's root differs.
Result<StateTree> with_expected_root(StateTree tree, const std::optional<H256>& expected_root) {
  if (expected_root && tree.root() != *expected_root) {
    std::string message = "root mismatch: expected ";
    message += to_hex(*expected_root);
    message += ", built ";
    message += to_hex(tree.root());
    return std::unexpected(Error::other(message));
  }
  return tree;
}

}  // namespace

Result<StateTree> from_leaves(std::vector<KeyedItem> leaves,
                              const std::optional<H256>& expected_root) {
  if (Result<void> checked = check_writes(leaves); !checked)
    return std::unexpected(std::move(checked.error()));
  return with_expected_root(StateTree::from_pairs(std::move(leaves), kWrittenItem), expected_root);
}

Result<CheckedLeaves> check_leaves(std::vector<H256> keys,
                                   std::span<const items::Item* const> items) {
  internal_check(keys.size() == items.size(), "one item per key");
  // Each item is checked as it is copied, on whichever core copies it; a
  // batch with a write that fails reports its first one, the copy dropped.
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::atomic<std::size_t> first_misfit = kNone;
  const std::span<const H256> key_of(keys);  // the buffer moves into the columns
  const auto copy = [&](std::size_t i) {
    const items::Item* item = items[i];
    if (item == nullptr) return items::Item{};
    if (!check_item_fits_key(key_of[i], *item)) {
      std::size_t first = first_misfit.load(std::memory_order_relaxed);
      while (i < first && !first_misfit.compare_exchange_weak(first, i, std::memory_order_relaxed)) {
      }
    }
    return items::Item(*item);
  };
  CheckedLeaves checked(std::move(keys), copy);
  if (const std::size_t i = first_misfit.load(std::memory_order_relaxed); i != kNone)
    return std::unexpected(check_item_fits_key(checked.key(i), *items[i]).error());
  return checked;
}

Result<StateTree> from_leaves(CheckedLeaves leaves, const std::optional<H256>& expected_root) {
  return with_expected_root(StateTree::from_columns(std::move(leaves)), expected_root);
}

StateResult<H256> store_items(StateTree& tree, std::vector<KeyedItem> items) {
  if (Result<void> checked = check_writes(items); !checked)
    return std::unexpected(std::move(checked.error()));
  smt::TreeResult<H256> root = tree.apply_batch(std::move(items), kWrittenItem);
  if (!root) return std::unexpected(TreeFailure{TreeStep::kUpdate, std::move(root.error())});
  return *root;
}

namespace detail {

void key_item_mismatch(const Error& decode_error) {
  internal_failure("key item mismatch: " + decode_error.message());
}

}  // namespace detail

StateResult<std::vector<std::pair<H256, items::Item>>> all_leaves(const StateTree& tree) {
  std::vector<std::pair<H256, items::Item>> out;
  smt::TreeResult<void> done = tree.store().for_each_leaf(
      [&](const H256& key, const items::Item& item) { out.emplace_back(key, item); });
  if (!done) return std::unexpected(TreeFailure{TreeStep::kGet, std::move(done.error())});
  return out;
}

StateResult<smt::CompiledMerkleProof> merkle_proof(const StateTree& tree,
                                                   std::span<const H256> keys) {
  if (keys.empty()) return smt::CompiledMerkleProof{};
  // The verifier replays the program over (key, value word) pairs: the
  // value word is the leaf value of what the key holds, zero when absent.
  // Reading and hashing the values and walking for the siblings are
  // independent reads, so a large proof does them on two cores: the walk
  // beside, the values here, as encoding an item may raise trace events.
  std::vector<std::pair<H256, H256>> leaves;
  std::optional<smt::TreeError> read_failure;
  const auto read_values = [&] {
    leaves.reserve(keys.size());
    for (const H256& key : keys) {
      smt::TreeResult<items::Item> item = tree.get(key);
      if (!item) {
        read_failure = std::move(item.error());
        return;
      }
      leaves.emplace_back(key, items::leaf_value(*item));
    }
  };
  std::optional<smt::TreeResult<smt::MerkleProofRecord>> record;
  const auto build_record = [&] { record = tree.merkle_proof(keys); };
  if (keys.size() >= kParallelProofKeys) {
    run_beside(build_record, read_values);
  } else {
    read_values();
    if (!read_failure) build_record();
  }
  if (read_failure)
    return std::unexpected(TreeFailure{TreeStep::kProofRead, std::move(*read_failure)});
  if (!*record) return std::unexpected(TreeFailure{TreeStep::kProof, std::move(record->error())});
  smt::TreeResult<smt::CompiledMerkleProof> compiled = smt::compile(**record, leaves);
  if (!compiled) return std::unexpected(TreeFailure{TreeStep::kProof, std::move(compiled.error())});
  return std::move(*compiled);
}

namespace {

std::string branch_debug_form(const smt::BranchNode& branch) {
  std::string text = "BranchNode { fork_height: " + std::to_string(branch.fork_height) +
                     ", key: " + debug_form(branch.key) + ", node_type: ";
  if (const auto* pair = std::get_if<smt::Pair>(&branch.node_type)) {
    text += "Pair(" + debug_form(pair->node) + ", " + debug_form(pair->sibling) + ")";
  } else {
    text += "Single(" + debug_form(std::get<smt::Single>(branch.node_type).node) + ")";
  }
  return text + " }";
}

// A store that cannot be read (a poisoned lock) shows the error in place
// of its map: the debug form is for people, and it must not fail.
template <class Entries, class Show>
std::string map_debug_form(const smt::TreeResult<Entries>& entries, Show&& show) {
  if (!entries) return std::string("<").append(entries.error().message()).append(">");
  std::string text = "{";
  bool first = true;
  for (const auto& [word, value] : *entries) {
    if (!first) text += ", ";
    first = false;
    text += debug_form(word) + ": " + show(value);
  }
  return text + "}";
}

}  // namespace

std::string debug_form(const StateTree& tree) {
  const std::string branches =
      map_debug_form(tree.store().branch_entries(), [](const smt::BranchNode& b) {
        return branch_debug_form(b);
      });
  const std::string leaves =
      map_debug_form(tree.store().leaf_entries(), [](const smt::LeafNode<items::Item>& leaf) {
        return "LeafNode { key: " + debug_form(leaf.key) + ", value: " +
               items::debug_form(leaf.value) + " }";
      });
  return "SparseMerkleTree { store: ConcurrentStore { branches_map: " + branches +
         ", leaves_map: " + leaves + " }, root: " + debug_form(tree.root()) + ", value: Item }";
}

std::string proof_debug_form(const smt::CompiledMerkleProof& proof) {
  return "MerkleProof { inner: " + smt::debug_form(proof) + " }";
}

std::string facade_debug_form(const StateTree& tree) {
  return "QuenteralSMT { inner: " + debug_form(tree) + " }";
}

}  // namespace zol::state

// Batches of tree writes against the same writes made one by one.
//
// A tree gets some writes one by one; then a batch (writes and deletes,
// keys repeated) goes into it with apply_batch, and the same writes one by
// one into a copy. Both must end with the same root, the same value under
// every key and the same store entries, Pair keys included; a bulk build of
// all the writes must equal the one-by-one build too. Finally the store may
// be damaged: a batch on it must then fail with an error and leave every
// entry as it was, or throw the internal failure; never crash or hang.
//
// Input: the keys (fuzz/tree_keys.h), the writes before the batch, the
// batch, then how to damage the store (or not).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/h256.h"
#include "fuzz_check.h"
#include "smt/store_test_access.h"
#include "smt/tree.h"
#include "tree_keys.h"
#include "tree_reference.h"

namespace {

using fuzz_tree_reference::Value;
using zol::H256;
using zol::fuzz::require;
using Tree = zol::smt::SparseMerkleTree<Value>;
using Writes = std::vector<std::pair<H256, Value>>;

Writes make_writes(FuzzedDataProvider& input, const std::vector<H256>& keys, std::size_t most) {
  Writes out;
  const auto count = input.ConsumeIntegralInRange<std::size_t>(0, most);
  while (out.size() < count && input.remaining_bytes() > 0) {
    const H256& key = keys[input.ConsumeIntegralInRange<std::size_t>(0, keys.size() - 1)];
    out.emplace_back(key, Value{input.ConsumeIntegralInRange<std::uint64_t>(0, 3)});
  }
  return out;
}

void write_one_by_one(Tree& tree, const Writes& writes) {
  for (const auto& [key, value] : writes) require(tree.update(key, value).has_value(), "a sound write");
}

// Entries: the store's entries in word order, values as their numbers.
struct Entries {
  std::vector<std::pair<H256, zol::smt::BranchNode>> branches;
  std::vector<std::pair<H256, std::pair<H256, std::uint64_t>>> leaves;
  friend bool operator==(const Entries&, const Entries&) = default;
};

// entries_of returns the entries, or nullopt when the store cannot be read
// (a lock poisoned by a failed write).
std::optional<Entries> entries_of(const Tree& tree) {
  const auto branches = tree.store().branch_entries();
  const auto leaves = tree.store().leaf_entries();
  if (!branches || !leaves) return std::nullopt;
  Entries out;
  out.branches = *branches;
  for (const auto& [word, leaf] : *leaves) out.leaves.emplace_back(word, std::pair(leaf.key, leaf.value.n));
  const auto by_word = [](const auto& a, const auto& b) { return a.first < b.first; };
  std::sort(out.branches.begin(), out.branches.end(), by_word);
  std::sort(out.leaves.begin(), out.leaves.end(), by_word);
  return out;
}

void require_same(const Tree& a, const Tree& b, const std::vector<H256>& keys) {
  require(a.root() == b.root(), "the batch ends on the one-by-one root");
  for (const H256& key : keys)
    require(a.get(key).value().n == b.get(key).value().n, "every key reads the one-by-one value");
  const std::optional<Entries> entries = entries_of(a);
  require(entries.has_value() && entries == entries_of(b), "the batch leaves the one-by-one entries");
}

// damage changes one branch entry of `tree`'s store; false when it has none.
bool damage(Tree& tree, FuzzedDataProvider& input) {
  auto branches = tree.store().branch_entries().value();
  if (branches.empty()) return false;
  std::sort(branches.begin(), branches.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto& [word, branch] =
      branches[input.ConsumeIntegralInRange<std::size_t>(0, branches.size() - 1)];
  zol::smt::BranchNode forged = branch;
  switch (input.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
      (void)zol::smt::testing::remove_branch(tree.store(), word);
      return true;
    case 1:  // a Pair whose child is the node itself: a cycle
      forged.node_type = zol::smt::Pair{word, word};
      break;
    default:  // a branch whose fork height or key lies
      forged.fork_height = input.ConsumeIntegral<std::uint8_t>();
      forged.key = fuzz_tree_keys::word_from(input);
      break;
  }
  // The store may refuse a forged entry that breaks its own invariants.
  (void)zol::fuzz::internal_error_of(
      [&] { (void)zol::smt::testing::insert_branch(tree.store(), word, forged); });
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::vector<H256> keys = fuzz_tree_keys::make_keys(input);
  if (keys.empty()) return 0;
  const Writes before = make_writes(input, keys, 24);
  const Writes batch = make_writes(input, keys, 48);

  Tree single;
  write_one_by_one(single, before);
  Tree batched = single.deep_copy();
  write_one_by_one(single, batch);
  const auto root = batched.apply_batch(batch);
  require(root.has_value() && *root == batched.root(), "a batch on a sound store succeeds");
  require_same(batched, single, keys);

  Writes all = before;
  all.insert(all.end(), batch.begin(), batch.end());
  require_same(Tree::from_pairs(all), single, keys);

  if (input.ConsumeBool() && damage(batched, input)) {
    const Writes more = make_writes(input, keys, 16);
    const std::optional<Entries> unchanged = entries_of(batched);
    const H256 damaged_root = batched.root();
    (void)zol::fuzz::internal_error_of([&] {
      if (batched.apply_batch(more)) return;
      require(batched.root() == damaged_root, "a failed batch keeps the root");
      require(entries_of(batched) == unchanged, "a failed batch keeps every entry");
    });
  }
  return 0;
}

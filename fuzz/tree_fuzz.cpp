// The sparse Merkle tree: random writes and deletes against a naive model,
// proofs replayed by an independent verifier, and corrupted stores.
//
// The model is a map from key to value word; its root is computed from the
// definition of the full 256-level tree (every node the merge of its two
// children, an empty subtree zero). After every write the tree's root must
// equal it, every key must read back its value, and the store must hold
// exactly one leaf entry per key and 2n - 1 branch entries. Proofs for any
// subset of keys (present, absent or repeated) are built, compiled, and run
// by a verifier written here from the instruction table; the verifier
// checks that every merge joins siblings, and must end on the root.
// A copy shares the store with the original, copy-on-write: writes to
// either must stay on their side, and the run goes on with either one,
// the other dropped. Finally the
// store may be corrupted; reads, writes and proofs must then fail with an
// error (or the internal failure for a cycle), never crash or hang.
//
// The reference functions are not instrumented for coverage: their
// comparisons would slow the run and steer the fuzzer toward the model
// rather than the tree.
//
// Input: the number of keys and how each is made (from input bytes, or as a
// near neighbour of the previous key), then operations until the input ends.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/h256.h"
#include "base/keccak.h"
#include "fuzz_check.h"
#include "tree_keys.h"
#include "tree_reference.h"
#include "smt/compile.h"
#include "smt/proof_record.h"
#include "smt/store_test_access.h"
#include "smt/tree.h"

namespace {

using fuzz_tree_keys::make_keys;
using fuzz_tree_keys::word_from;
using fuzz_tree_reference::bit;
using fuzz_tree_reference::leaf_word;
using fuzz_tree_reference::merge_words;
using fuzz_tree_reference::parent_of;
using fuzz_tree_reference::Value;
using zol::H256;
using zol::fuzz::require;
using zol::smt::testing::branch_count;
using zol::smt::testing::insert_branch;
using zol::smt::testing::leaf_count;
using zol::smt::testing::remove_branch;
using zol::smt::testing::remove_leaf;
using Tree = zol::smt::SparseMerkleTree<Value>;
using Model = std::map<H256, H256>;  // key -> non-zero value word

// subtree_root returns the node at `height` over `entries`, which are in
// tree order and agree on every bit above `height`, by the definition: the
// merge of the nodes over the entries whose bit `height` is 0 and 1. A merge
// with an empty subtree leaves a node as it is, so one entry is its own leaf
// word at any height, and heights where all entries agree pass their node up.
[[clang::no_sanitize("coverage")]] H256 subtree_root(std::span<const std::pair<H256, H256>> entries,
                                                    int height) {
  if (entries.empty()) return H256{};
  if (entries.size() == 1) return leaf_word(entries[0].first, entries[0].second);
  while (bit(entries.front().first, height) == bit(entries.back().first, height)) --height;
  const auto split = std::partition_point(
      entries.begin(), entries.end(), [height](const auto& e) { return !bit(e.first, height); });
  const auto left = std::size_t(split - entries.begin());
  return merge_words(subtree_root(entries.first(left), height - 1),
                     subtree_root(entries.subspan(left), height - 1));
}

[[clang::no_sanitize("coverage")]] H256 model_root(const Model& model) {
  // The map orders keys as the tree does (byte 31 most significant).
  const std::vector<std::pair<H256, H256>> entries(model.begin(), model.end());
  return subtree_root(entries, 255);
}

// verify runs a compiled program over the (key, value word) pairs and
// returns the root, or nullopt for a program that is malformed, merges
// nodes that are not siblings, leaves pairs unused or ends with other than
// one entry.
[[clang::no_sanitize("coverage")]] std::optional<H256> verify(
    std::span<const std::uint8_t> program, std::vector<std::pair<H256, H256>> leaves) {
  std::sort(leaves.begin(), leaves.end());
  leaves.erase(std::unique(leaves.begin(), leaves.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }),
               leaves.end());
  struct Entry {
    H256 position;
    H256 node;
  };
  std::vector<Entry> stack;
  std::size_t next = 0;
  for (std::size_t pc = 0; pc < program.size();) {
    switch (program[pc++]) {
      case 0x4C: {  // L
        if (next == leaves.size()) return std::nullopt;
        const auto& [key, value] = leaves[next++];
        stack.push_back({key, leaf_word(key, value)});
        break;
      }
      case 0x50: {  // P h s
        if (program.size() - pc < 33 || stack.empty()) return std::nullopt;
        const int h = program[pc];
        H256 sibling;
        std::copy_n(program.begin() + std::ptrdiff_t(pc) + 1, 32, sibling.bytes.begin());
        pc += 33;
        Entry& e = stack.back();
        e.node = bit(e.position, h) ? merge_words(sibling, e.node) : merge_words(e.node, sibling);
        e.position = h == 255 ? H256{} : parent_of(e.position, h);
        break;
      }
      case 0x48: {  // H h
        if (pc == program.size() || stack.size() < 2) return std::nullopt;
        const int h = program[pc++];
        const Entry right = stack.back();
        stack.pop_back();
        Entry& left = stack.back();
        if (bit(left.position, h) || !bit(right.position, h) ||
            parent_of(left.position, h) != parent_of(right.position, h))
          return std::nullopt;
        left.node = merge_words(left.node, right.node);
        left.position = parent_of(left.position, h);
        break;
      }
      default:
        return std::nullopt;
    }
  }
  if (stack.size() != 1 || next != leaves.size()) return std::nullopt;
  return stack[0].node;
}

void check_against_model(const Tree& tree, const Model& model, const std::vector<H256>& keys) {
  require(tree.root() == model_root(model), "the root is the full tree's root");
  for (const H256& key : keys) {
    const auto read = tree.get(key);
    require(read.has_value(), "reads of a sound store succeed");
    const auto it = model.find(key);
    require(fuzz_tree_reference::value_word(*read) == (it == model.end() ? H256{} : it->second),
            "every key reads back its value");
  }
  const std::size_t n = model.size();
  require(leaf_count(tree.store()).value() == n, "one leaf entry per key");
  require(branch_count(tree.store()).value() == (n == 0 ? 0 : 2 * n - 1),
          "one Single per key and one Pair per fork");
}

void check_proof(const Tree& tree, const Model& model, const std::vector<H256>& keys,
                 std::uint32_t mask, bool repeat) {
  std::vector<H256> chosen;
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (mask >> i & 1) chosen.push_back(keys[i]);
  if (chosen.empty()) return;
  if (repeat) chosen.push_back(chosen.front());
  std::vector<std::pair<H256, H256>> leaves;
  for (const H256& key : chosen) {
    const auto it = model.find(key);
    leaves.emplace_back(key, it == model.end() ? H256{} : it->second);
  }
  const auto record = tree.merkle_proof(chosen);
  require(record.has_value(), "a proof of a sound store is built");
  // The caller's order does not matter.
  std::vector<H256> reversed(chosen.rbegin(), chosen.rend());
  require(tree.merkle_proof(reversed).value() == *record, "the proof ignores the keys' order");
  const auto compiled = zol::smt::compile(*record, leaves);
  require(compiled.has_value(), "a proof record compiles");
  const std::optional<H256> root = verify(compiled->program, leaves);
  require(root.has_value(), "the verifier runs the program");
  require(*root == tree.root(), "the program recomputes the root");
}

// write writes or deletes a key chosen by the input, in the tree and in its
// model, and checks the tree against the model.
void write(Tree& tree, Model& model, const std::vector<H256>& keys, FuzzedDataProvider& input) {
  const H256& key = keys[input.ConsumeIntegralInRange<std::size_t>(0, keys.size() - 1)];
  const Value value{input.ConsumeIntegralInRange<std::uint64_t>(0, 3)};
  const auto root = tree.update(key, value);
  require(root.has_value(), "writes to a sound store succeed");
  if (value.n == 0) {
    model.erase(key);
  } else {
    model[key] = fuzz_tree_reference::value_word(value);
  }
  require(*root == tree.root(), "update returns the new root");
  check_against_model(tree, model, keys);
}

// corrupt damages the store in one of four ways.
void corrupt(Tree& tree, const H256& word, const zol::smt::BranchNode& branch,
             const std::vector<std::pair<H256, zol::smt::LeafNode<Value>>>& leaves,
             FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      (void)remove_branch(tree.store(), word);
      break;
    case 1:
      if (!leaves.empty()) (void)remove_leaf(tree.store(), leaves.front().first);
      break;
    case 2: {  // a Pair whose child is the node itself: a cycle
      zol::smt::BranchNode looped = branch;
      looped.node_type = zol::smt::Pair{word, word};
      (void)insert_branch(tree.store(), word, looped);
      break;
    }
    default: {  // a branch whose fork height or key lies
      zol::smt::BranchNode wrong = branch;
      wrong.fork_height = input.ConsumeIntegral<std::uint8_t>();
      wrong.key = word_from(input);
      (void)insert_branch(tree.store(), word, wrong);
      break;
    }
  }
}

// corrupt_and_use damages the store and runs every operation on it: each
// must return an error or throw the internal failure.
void corrupt_and_use(Tree& tree, const std::vector<H256>& keys, FuzzedDataProvider& input) {
  auto branches = tree.store().branch_entries().value();
  auto leaves = tree.store().leaf_entries().value();
  if (branches.empty()) return;
  std::sort(branches.begin(), branches.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto use = [](auto&& operation) {
    const auto failure = zol::fuzz::internal_error_of(operation);
    (void)failure;  // an error value, a result or the internal failure: all allowed
  };
  const auto& [word, branch] =
      branches[input.ConsumeIntegralInRange<std::size_t>(0, branches.size() - 1)];
  // The store may refuse a forged entry that breaks its own invariants (a
  // Pair under a leaf's word) with the internal failure: allowed too.
  use([&] { corrupt(tree, word, branch, leaves, input); });
  for (const H256& key : keys) use([&] { (void)tree.get(key); });
  use([&] { (void)tree.merkle_proof(keys); });
  use([&] { (void)tree.update(keys.front(), Value{1}); });
  use([&] { (void)tree.update(keys.back(), Value{}); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::vector<H256> keys = make_keys(input);
  if (keys.empty()) return 0;
  Tree tree;
  Model model;
  check_against_model(tree, model, keys);

  // A bounded number of operations per input keeps each run short; longer
  // histories come from the fuzzer combining inputs.
  constexpr int kMaxOperations = 64;
  for (int done = 0; done < kMaxOperations && input.remaining_bytes() > 0; ++done) {
    const auto op = input.ConsumeIntegralInRange<int>(0, 9);
    if (op <= 5) {
      write(tree, model, keys, input);
    } else if (op <= 7) {
      const auto mask = input.ConsumeIntegral<std::uint32_t>();
      check_proof(tree, model, keys, mask, op == 7);
    } else if (op == 8) {
      Tree copy = tree.deep_copy();
      Model copy_model = model;
      const int writes = input.ConsumeIntegralInRange<int>(1, 4);
      for (int w = 0; w < writes; ++w) {
        write(copy, copy_model, keys, input);
        if (input.ConsumeBool()) write(tree, model, keys, input);
      }
      check_against_model(tree, model, keys);
      if (input.ConsumeBool()) {
        tree = std::move(copy);
        model = std::move(copy_model);
      }
    } else {
      corrupt_and_use(tree, keys, input);
      return 0;
    }
  }
  return 0;
}

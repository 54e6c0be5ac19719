// Running compiled Merkle proofs without the tree (smt/proof_verifier.h).
//
// Two kinds of input, chosen by the first byte:
//  - arbitrary: up to 16 (key, value word) pairs and a program, both from
//    the input. Running must not crash; an error names a byte inside the
//    program (or its end), and a root is returned only when the reference
//    verifier written here, from the instruction table, returns the same
//    root (the verifier under test is stricter, never looser).
//  - a tree: keys made from the input (any word, or a near neighbour of
//    the previous key), some written with values, a subset proven (absent
//    and repeated keys included). The proof must run to the tree's root and
//    to the reference root; then one changed byte (other than a 'P' height,
//    which a sibling word does not pin) and one changed value word must each
//    fail or give another root.
//
// The reference functions are not instrumented for coverage, so that the
// fuzzer is steered by the verifier under test.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "base/h256.h"
#include "base/keccak.h"
#include "fuzz_check.h"
#include "tree_reference.h"
#include "smt/compile.h"
#include "smt/proof_verifier.h"
#include "smt/tree.h"

namespace {

using fuzz_tree_reference::bit;
using fuzz_tree_reference::leaf_word;
using fuzz_tree_reference::merge_words;
using fuzz_tree_reference::parent_of;
using fuzz_tree_reference::Value;
using zol::H256;
using zol::fuzz::require;
using Leaves = std::vector<std::pair<H256, H256>>;
using Tree = zol::smt::SparseMerkleTree<Value>;

// reference_run runs `program` over `leaves` (sorted, distinct keys) by the
// instruction table, checking that 'H' joins siblings; nullopt when the
// program cannot be run.
[[clang::no_sanitize("coverage")]] std::optional<H256> reference_run(
    std::span<const std::uint8_t> program, const Leaves& leaves) {
  std::vector<std::pair<H256, H256>> stack;  // (position, node)
  std::size_t next = 0;
  for (std::size_t pc = 0; pc < program.size();) {
    const std::uint8_t op = program[pc++];
    if (op == 0x4C) {
      if (next == leaves.size()) return std::nullopt;
      stack.emplace_back(leaves[next].first, leaf_word(leaves[next].first, leaves[next].second));
      ++next;
    } else if (op == 0x50) {
      if (program.size() - pc < 33 || stack.empty()) return std::nullopt;
      const int h = program[pc];
      H256 sibling;
      std::copy_n(program.begin() + std::ptrdiff_t(pc) + 1, 32, sibling.bytes.begin());
      pc += 33;
      auto& [position, node] = stack.back();
      node = bit(position, h) ? merge_words(sibling, node) : merge_words(node, sibling);
      position = parent_of(position, h);
    } else if (op == 0x48) {
      if (pc == program.size() || stack.size() < 2) return std::nullopt;
      const int h = program[pc++];
      const auto right = stack.back();
      stack.pop_back();
      auto& [position, node] = stack.back();
      if (bit(position, h) || !bit(right.first, h) ||
          parent_of(position, h) != parent_of(right.first, h))
        return std::nullopt;
      node = merge_words(node, right.second);
      position = parent_of(position, h);
    } else {
      return std::nullopt;
    }
  }
  if (stack.size() != 1 || next != leaves.size()) return std::nullopt;
  return stack[0].second;
}

H256 word_from(FuzzedDataProvider& input) {
  H256 w;
  const auto bytes = input.ConsumeBytes<std::uint8_t>(32);
  std::copy(bytes.begin(), bytes.end(), w.bytes.begin());
  return w;
}

Leaves sorted_distinct(Leaves leaves) {
  std::sort(leaves.begin(), leaves.end());
  leaves.erase(std::unique(leaves.begin(), leaves.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }),
               leaves.end());
  return leaves;
}

void run_arbitrary(FuzzedDataProvider& input) {
  Leaves leaves;
  const auto count = input.ConsumeIntegralInRange<std::size_t>(0, 16);
  for (std::size_t i = 0; i < count; ++i) {
    const H256 key = word_from(input);
    leaves.emplace_back(key, word_from(input));
  }
  leaves = sorted_distinct(std::move(leaves));
  const std::vector<std::uint8_t> program = input.ConsumeRemainingBytes<std::uint8_t>();
  if (program.empty()) return;
  const auto run = zol::smt::run_proof(program, leaves);
  if (!run) {
    require(run.error().offset <= program.size(), "a fault names a byte of the program");
    return;
  }
  require(reference_run(program, leaves) == *run, "a root is the reference verifier's root");
}

std::vector<H256> make_keys(FuzzedDataProvider& input) {
  const auto count = input.ConsumeIntegralInRange<std::size_t>(1, 24);
  std::vector<H256> keys;
  while (keys.size() < count && input.remaining_bytes() > 0) {
    H256 key = keys.empty() ? H256{} : keys.back();
    if (keys.empty() || input.ConsumeBool()) {
      key = word_from(input);
    } else {  // one bit away from the previous key: a fork at that height
      const auto b = input.ConsumeIntegral<std::uint8_t>();
      key.bytes[b / 8] ^= std::uint8_t(1u << (b % 8));
    }
    keys.push_back(key);
  }
  return keys;
}

// The offsets of the 'P' height bytes of a well-formed program.
std::set<std::size_t> p_height_offsets(std::span<const std::uint8_t> program) {
  std::set<std::size_t> out;
  for (std::size_t pc = 0; pc < program.size();) {
    if (program[pc] == zol::smt::kOpProof) out.insert(pc + 1);
    pc += program[pc] == zol::smt::kOpLeaf ? 1 : program[pc] == zol::smt::kOpProof ? 34 : 2;
  }
  return out;
}

bool gives(std::span<const std::uint8_t> program, const Leaves& leaves, const H256& root) {
  const auto run = zol::smt::run_proof(program, leaves);
  return run && *run == root;
}

void run_tree(FuzzedDataProvider& input) {
  const std::vector<H256> keys = make_keys(input);
  if (keys.empty()) return;
  Tree tree;
  std::vector<H256> words(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Value value{input.ConsumeIntegralInRange<std::uint64_t>(0, 3)};  // 0: absent
    require(tree.update(keys[i], value).has_value(), "writes succeed");
  }
  for (std::size_t i = 0; i < keys.size(); ++i)
    words[i] = fuzz_tree_reference::value_word(tree.get(keys[i]).value());

  const auto mask = input.ConsumeIntegral<std::uint32_t>();
  std::vector<H256> chosen;
  Leaves leaves;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!(mask >> i & 1)) continue;
    chosen.push_back(keys[i]);
    leaves.emplace_back(keys[i], words[i]);
  }
  if (chosen.empty()) return;
  if (input.ConsumeBool()) chosen.push_back(chosen.front());  // a repeated key is proven once
  leaves = sorted_distinct(std::move(leaves));
  const auto record = tree.merkle_proof(chosen);
  require(record.has_value(), "a proof of a sound store is built");
  const auto compiled = zol::smt::compile(*record, leaves);
  require(compiled.has_value(), "a proof record compiles");
  const std::vector<std::uint8_t>& program = compiled->program;
  require(gives(program, leaves, tree.root()), "the proof runs to the tree's root");
  require(reference_run(program, leaves) == tree.root(), "the reference agrees");

  const std::size_t at = input.ConsumeIntegralInRange<std::size_t>(0, program.size() - 1);
  const auto flip = std::uint8_t(input.ConsumeIntegralInRange<int>(1, 255));
  if (!p_height_offsets(program).contains(at)) {
    std::vector<std::uint8_t> changed = program;
    changed[at] ^= flip;
    require(!gives(changed, leaves, tree.root()), "a changed byte never verifies");
  }
  Leaves changed = leaves;
  H256& value = changed[input.ConsumeIntegralInRange<std::size_t>(0, changed.size() - 1)].second;
  value = value.is_zero() ? fuzz_tree_reference::value_word(Value{4}) : H256{};
  require(!gives(program, changed, tree.root()), "a changed leaf never verifies");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    run_arbitrary(input);
  } else {
    run_tree(input);
  }
  return 0;
}

/*
 * Builds trees, asks them for Merkle proof records, compiles each record into a byte program and
 * replays the program with a small stack verifier that must arrive at the tree's root. leaves_of,
 * proof_program and tree_with join tree, record and compiler for every test. A second path checks
 * detail::order_proof against climb_every_height, which does the same merge one height at a time,
 * on random keys and sibling words. The remaining tests cover repeated keys, a wrong value, proofs
 * leaving the tree unchanged, and the error messages of merkle_proof and compile.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "smt/compile.h"
#include "smt/proof_record.h"
#include "smt/smt_test_support.h"
#include "smt/store_test_access.h"

namespace zol::smt {
namespace {

using testing::branch_count;
using testing::mixed_keys;
using testing::random_word;
using testing::ref_leaf;
using testing::ref_merge;
using testing::remove_branch;
using testing::TestValue;
using testing::Tree;
using testing::word_with_bits;

using Leaves = std::vector<std::pair<H256, H256>>;

// run_program is the verifier: it replays `program` over `leaves` (sorted
// here) and returns the root, or nullopt for a malformed program, a merge of
// non-siblings, unused leaves or a stack not ending with one entry.
std::optional<H256> run_program(const std::vector<std::uint8_t>& program, Leaves leaves) {
  // The program takes leaves in ascending key order, so the caller may pass them in any order.
  std::sort(leaves.begin(), leaves.end());
  // Each entry's position starts as its key and becomes its parent path after every merge, so
  // later merges compare the right ancestors.
  std::vector<std::pair<H256, H256>> stack;  // (position, node)
  std::size_t next_leaf = 0;
  // pc is advanced inside each branch by the length of that instruction's operands.
  for (std::size_t pc = 0; pc < program.size();) {
    const std::uint8_t op = program[pc++];
    // This instruction has no operand: it pushes the next leaf's hash at its key, and fails once
    // the leaves are used up.
    if (op == 0x4C) {
      if (next_leaf == leaves.size()) return std::nullopt;
      const auto& [key, value] = leaves[next_leaf++];
      stack.emplace_back(key, ref_leaf(key, value));
    } else if (op == 0x50) {
      // The operand is one height byte and a 32-byte sibling word, 33 bytes in all; a missing byte
      // or an empty stack rejects the program.
      if (pc + 33 > program.size() || stack.empty()) return std::nullopt;
      const std::uint8_t h = program[pc];
      // The length of this 32-byte span was checked two lines up.
      const H256 sibling = H256::from_span_unchecked({program.data() + pc + 1, 32});
      pc += 33;
      auto& [k, n] = stack.back();
      // A set key bit at h means the entry is the right child, so the sibling word goes on the
      // left.
      n = k.get_bit(h) ? ref_merge(sibling, n) : ref_merge(n, sibling);
      k = k.parent_path(h);
    } else if (op == 0x48) {
      // One height byte follows; merging needs the two top entries.
      if (pc + 1 > program.size() || stack.size() < 2) return std::nullopt;
      const std::uint8_t h = program[pc++];
      const auto [kb, nb] = stack.back();
      stack.pop_back();
      auto& [ka, na] = stack.back();
      // The lower entry must be the left child (bit h clear) and the top one the right (bit h
      // set), with the same parent at h; for a and b of the tests below, which fork at height 9,
      // only h = 9 passes.
      if (ka.parent_path(h) != kb.parent_path(h) || ka.get_bit(h) || !kb.get_bit(h))
        return std::nullopt;
      na = ref_merge(na, nb);
      ka = ka.parent_path(h);
    } else {
      return std::nullopt;
    }
  }
  // A valid program ends with one entry, the root, and has used every leaf.
  if (stack.size() != 1 || next_leaf != leaves.size()) return std::nullopt;
  return stack[0].second;
}

// Pairs each key with the value word the tree returns for it, keeping the caller's order;
// run_program sorts.
Leaves leaves_of(const Tree& tree, const std::vector<H256>& keys) {
  Leaves out;
  for (const H256& k : keys) out.emplace_back(k, testing::value_word(tree.get(k).value()));
  return out;
}

// On a record or compile error this records a test failure and returns an empty program, which
// run_program rejects because its stack ends empty.
std::vector<std::uint8_t> proof_program(const Tree& tree, const std::vector<H256>& keys) {
  const TreeResult<MerkleProofRecord> record = tree.merkle_proof(keys);
  EXPECT_TRUE(record) << record.error().message();
  if (!record) return {};
  const TreeResult<CompiledMerkleProof> compiled = compile(*record, leaves_of(tree, keys));
  EXPECT_TRUE(compiled) << compiled.error().message();
  return compiled ? compiled->program : std::vector<std::uint8_t>{};
}

// The i-th key gets value i + 1, so the second key's value is TestValue{2}, as
// SiblingWordIsTheOtherLeaf relies on.
Tree tree_with(const std::vector<H256>& keys) {
  Tree tree;
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_TRUE(tree.update(keys[i], TestValue{i + 1}));
  return tree;
}

TEST(MerkleProof, ProgramsOfSmallTrees) {
  const H256 a = word_with_bits({4, 130});
  const H256 a0 = word_with_bits({0, 4, 130});
  // a0 differs from a only in bit 0.
  const H256 b = word_with_bits({4, 9, 130});  // forks from a at height 9
  struct Case {
    const char* name;
    std::vector<H256> stored;
    std::vector<H256> asked;
    std::vector<std::uint8_t> program;
  };
  // One leaf is the root itself; a and a0 merge at height 0 with no sibling word; in the empty
  // tree both absent leaves still merge at the height where their keys fork.
  const Case cases[] = {
      {"one key, one leaf", {a}, {a}, {0x4C}},
      {"keys differing in bit 0", {a, a0}, {a0, a}, {0x4C, 0x4C, 0x48, 0x00}},
      {"empty tree, two keys", {}, {b, a}, {0x4C, 0x4C, 0x48, 9}},
      {"empty tree, one key", {}, {a}, {0x4C}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Tree tree = tree_with(c.stored);
    const std::vector<std::uint8_t> program = proof_program(tree, c.asked);
    EXPECT_EQ(program, c.program);
    EXPECT_EQ(run_program(program, leaves_of(tree, c.asked)), tree.root());
  }
}

// With a asked alone, b's leaf hash is the sibling word at height 9, so the program is 1 + 1 + 1 +
// 32 = 35 bytes.
TEST(MerkleProof, SiblingWordIsTheOtherLeaf) {
  const H256 a = word_with_bits({4, 130});
  const H256 b = word_with_bits({4, 9, 130});
  const Tree tree = tree_with({a, b});
  std::vector<std::uint8_t> expected{0x4C, 0x50, 9};
  const H256 sibling = ref_leaf(b, testing::value_word(TestValue{2}));
  expected.insert(expected.end(), sibling.bytes.begin(), sibling.bytes.end());
  EXPECT_EQ(proof_program(tree, {a}), expected);
}

TEST(MerkleProof, RandomSubsetsVerifyAgainstTheRoot) {
  std::mt19937_64 rng(21);
  // Sizes 0 and 1 cover the empty tree and a tree of one leaf.
  for (std::size_t size : {0u, 1u, 2u, 5u, 60u, 700u}) {
    const std::vector<H256> stored = mixed_keys(rng, size);
    const Tree tree = tree_with(stored);
    for (int round = 0; round < 6; ++round) {
      SCOPED_TRACE("size " + std::to_string(size) + " round " + std::to_string(round));
      std::set<H256> asked;
      // An empty tree asks for no present key, which also keeps rng() % size from dividing by
      // zero.
      const std::size_t present = size == 0 ? 0 : rng() % std::min<std::size_t>(size, 40) + 1;
      for (std::size_t i = 0; i < present; ++i) asked.insert(stored[rng() % size]);
      // At least one absent candidate is drawn when no present key was, though it can still be
      // dropped below.
      const std::size_t absent = rng() % 4 + (asked.empty() ? 1 : 0);
      for (std::size_t i = 0; i < absent; ++i) {
        H256 k = size == 0 ? random_word(rng) : stored[rng() % size];
        // Flipping one bit of a stored key often gives an absent key whose path runs close beside
        // a present one.
        k.bytes[rng() % 32] ^= std::uint8_t(1u << (rng() % 8));  // absent, often a near neighbour
        if (!std::binary_search(stored.begin(), stored.end(), k) &&
            std::find(stored.begin(), stored.end(), k) == stored.end())
          asked.insert(k);
      }
      std::vector<H256> keys(asked.begin(), asked.end());
      // Every candidate turned out to be stored, so this round has nothing to prove.
      if (keys.empty()) continue;
      std::shuffle(keys.begin(), keys.end(), rng);
      const std::vector<std::uint8_t> program = proof_program(tree, keys);
      EXPECT_EQ(run_program(program, leaves_of(tree, keys)), tree.root());

      // The caller's key order does not change the program.
      std::shuffle(keys.begin(), keys.end(), rng);
      EXPECT_EQ(proof_program(tree, keys), program);
    }
  }
}

// Sibling words by (height, position), as the reference merge takes them.
using SiblingMap = std::map<std::pair<std::uint8_t, H256>, H256>;

// The map is ordered by (height, position), so the vector comes out in that order.
std::vector<CollectedSibling> collected(const SiblingMap& siblings) {
  std::vector<CollectedSibling> out;
  for (const auto& [place, word] : siblings) out.push_back({place.first, place.second, word});
  return out;
}

// climb_every_height is the merge by its definition: every path climbs one
// height at a time, meeting the next requested path or taking a collected
// sibling word where there is one. order_proof skips the heights where
// nothing happens and must give the same record.
MerkleProofRecord climb_every_height(const std::vector<H256>& sorted_keys, SiblingMap siblings) {
  // index names the key whose path this node continues, and so which leaves_path entry records its
  // merges.
  struct Node {
    H256 position;
    std::uint8_t height;
    std::size_t index;
  };
  MerkleProofRecord record;
  record.leaves_path.resize(sorted_keys.size());
  std::deque<Node> queue;
  // Every key starts at height 0 at its own position.
  for (std::size_t i = 0; i < sorted_keys.size(); ++i) queue.push_back({sorted_keys[i], 0, i});
  // Each pop moves a node one height up and appends it at the back, so the queue stays grouped by
  // height in key order, and a node's requested sibling can only be the next node in it.
  while (!queue.empty()) {
    const Node node = queue.front();
    queue.pop_front();
    const std::uint8_t h = node.height;
    std::vector<std::uint8_t>& path = record.leaves_path[node.index];
    // The last node with no sibling words left is the root; a leaf that never merged gets height
    // 255 so that no path stays empty.
    if (queue.empty() && siblings.empty()) {
      if (path.empty()) path.push_back(255);
      break;
    }
    const H256 sibling = sibling_position(node.position, h);
    // Two requested paths meet here: both record h, the partner leaves the queue, and the merged
    // node goes on under this node's index.
    if (!queue.empty() && queue.front().height == h && queue.front().position == sibling) {
      record.leaves_path[queue.front().index].push_back(h);
      queue.pop_front();
      path.push_back(h);
    } else if (const auto it = siblings.find({h, sibling}); it != siblings.end()) {
      record.proof.push_back({it->second, h});
      siblings.erase(it);
      path.push_back(h);
    } else if (h == 255) {
      if (path.empty()) path.push_back(255);
      break;
    } else {
      // A quiet height records nothing; the node only climbs.
      queue.push_back({node.position.parent_path(h), std::uint8_t(h + 1), node.index});
      continue;
    }
    // Height 255 is the root's level, so a merge there ends the climb.
    if (h == 255) break;
    queue.push_back({node.position.parent_path(h), std::uint8_t(h + 1), node.index});
  }
  return record;
}

TEST(MerkleProof, SkippingQuietHeightsGivesTheSameRecord) {
  std::mt19937_64 rng(25);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    std::vector<H256> keys = mixed_keys(rng, rng() % 12 + 1);
    // After sorting, a repeated key sits next to its copy, so both paths meet the same places.
    if (rng() % 4 == 0) keys.push_back(keys[rng() % keys.size()]);  // a repeated key
    std::sort(keys.begin(), keys.end());
    // Sibling words on the keys' paths, and some that lie on no path.
    SiblingMap siblings;
    for (std::size_t i = rng() % (3 * keys.size() + 1); i > 0; --i) {
      // Half the heights lie in 248..255, near the top where the climb ends.
      const auto h = std::uint8_t(rng() % 2 == 0 ? rng() % 256 : 248 + rng() % 8);
      // One word in five comes from a random key, whose path the asked keys rarely share.
      const H256 key = rng() % 5 == 0 ? random_word(rng) : keys[rng() % keys.size()];
      // insert_or_assign keeps one word per place, as order_proof is given.
      siblings.insert_or_assign({h, sibling_position(key, h)}, random_word(rng));
    }
    EXPECT_EQ(detail::order_proof(keys, collected(siblings)), climb_every_height(keys, siblings));
  }
}

TEST(MerkleProof, RepeatedKeysAreProvenOnce) {
  std::mt19937_64 rng(24);
  for (std::size_t size : {0u, 2u, 10u, 100u}) {
    SCOPED_TRACE(size);
    const std::vector<H256> stored = mixed_keys(rng, size);
    const Tree tree = tree_with(stored);
    // k and other can be the same stored key; distinct then keeps only one.
    const H256 k = size == 0 ? random_word(rng) : stored[rng() % size];
    const H256 other = size == 0 ? random_word(rng) : stored[rng() % size];
    EXPECT_EQ(proof_program(tree, {k, k}), proof_program(tree, {k}));
    const std::vector<std::uint8_t> program = proof_program(tree, {other, k, k, other});
    std::vector<H256> distinct{k, other};
    if (k == other) distinct.pop_back();
    EXPECT_EQ(program, proof_program(tree, distinct));
    EXPECT_EQ(run_program(program, leaves_of(tree, distinct)), tree.root());
  }
}

TEST(MerkleProof, WrongValueDoesNotVerify) {
  std::mt19937_64 rng(22);
  const std::vector<H256> stored = mixed_keys(rng, 40);
  const Tree tree = tree_with(stored);
  const std::vector<H256> keys{stored[3], stored[7]};
  Leaves leaves = leaves_of(tree, keys);
  const std::vector<std::uint8_t> program = proof_program(tree, keys);
  // The program stays well formed, so run_program still returns a root, only a different one.
  leaves[1].second = testing::value_word(TestValue{999});
  const std::optional<H256> root = run_program(program, leaves);
  ASSERT_TRUE(root);
  EXPECT_NE(*root, tree.root());
}

TEST(MerkleProof, ReadsDoNotChangeTheTree) {
  std::mt19937_64 rng(23);
  const std::vector<H256> stored = mixed_keys(rng, 30);
  const Tree tree = tree_with(stored);
  const H256 root = tree.root();
  // Asking for a proof, even of an absent random key, must add or drop no branch and leave the
  // root as it was.
  const std::size_t branches = branch_count(tree.store()).value();
  (void)proof_program(tree, {stored[0], stored[5], random_word(rng)});
  EXPECT_EQ(tree.root(), root);
  EXPECT_EQ(branch_count(tree.store()).value(), branches);
}

TEST(MerkleProof, RecordErrors) {
  const Tree empty;
  const TreeResult<MerkleProofRecord> none = empty.merkle_proof({});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "Empty keys");

  Tree broken = tree_with({word_with_bits({1}), word_with_bits({2})});
  const H256 root = broken.root();
  // With the root's branch removed, the proof fails and its message names that branch through
  // debug_form.
  ASSERT_TRUE(remove_branch(broken.store(), root));
  const std::vector<H256> keys{word_with_bits({1})};
  const TreeResult<MerkleProofRecord> missing = broken.merkle_proof(keys);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "Corrupted store, missing branch " + debug_form(root));
}

TEST(MerkleProof, CompileErrors) {
  const H256 a = word_with_bits({4, 130});
  const H256 b = word_with_bits({4, 9, 130});
  const H256 e = word_with_bits({200});
  const Tree tree = tree_with({a, b, e});
  const std::vector<H256> asked{a, e};
  const MerkleProofRecord record = tree.merkle_proof(asked).value();
  // b lies on a's path, so the only sibling word is b's leaf at height 9; e needs none.
  ASSERT_EQ(record.proof.size(), 1u);  // b's leaf, merged with a at height 9
  MerkleProofRecord no_sibling = record;
  no_sibling.proof.clear();
  MerkleProofRecord past_root = record;
  // Two extra words at height 255 are left over once the root is reached.
  past_root.proof.push_back({a, 255});
  past_root.proof.push_back({a, 255});
  // The value words are left zero.
  const Leaves leaves{{a, {}}, {e, {}}};

  // a, c and b: a and b are siblings at height 2 while c sits between them.
  const H256 x = word_with_bits({}), y = word_with_bits({1}), z = word_with_bits({2});
  // The three keys x, y and z are asked together, with the first and third meeting at height 2
  // across the second.
  const MerkleProofRecord apart{{{2}, {9}, {2}}, {}};

  struct Case {
    const char* name;
    MerkleProofRecord record;
    Leaves leaves;
    std::string message;
  };
  const Case cases[] = {
      {"no leaves", record, {}, "Empty keys"},
      {"too many leaves", record, {{a, {}}, {b, {}}, {e, {}}},
       "Incorrect number of leaves, expected 2 actual 3"},
      {"missing sibling", no_sibling, leaves, "Corrupted proof"},
      {"siblings left after the root", past_root, leaves, "Corrupted proof"},
      {"ranges apart", apart, {{x, {}}, {y, {}}, {z, {}}}, "Ranges can not be merged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TreeResult<CompiledMerkleProof> compiled = compile(c.record, c.leaves);
    ASSERT_FALSE(compiled);
    EXPECT_EQ(compiled.error().message(), c.message);
  }
}

// The debug form lists the program's bytes in decimal.
TEST(MerkleProof, DebugForm) {
  EXPECT_EQ(debug_form(CompiledMerkleProof{{76, 76, 72, 0}}), "CompiledMerkleProof([76, 76, 72, 0])");
}

}  // namespace
}  // namespace zol::smt

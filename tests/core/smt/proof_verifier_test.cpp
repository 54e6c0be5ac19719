/*
 * Tests run_proof on programs compiled from tree proofs: each must give the root computed from the
 * full-tree definition, and any single changed byte outside 'P' heights, or any changed value
 * word, must make it miss. Fixture keeps the tree and the same entries as a map, which gives both
 * the reference root and the value words the leaves need. Further tests check that each fault
 * message names the byte where the fault is found, that tiny programs give hand-computed roots,
 * and that an empty program throws InternalError.
 */
#include "smt/proof_verifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/internal_error.h"
#include "smt/compile.h"
#include "smt/smt_test_support.h"

namespace zol::smt {
namespace {

using testing::mixed_keys;
using testing::random_word;
using testing::ref_leaf;
using testing::TestValue;
using testing::Tree;
using testing::word_with_bits;

using Leaves = std::vector<std::pair<H256, H256>>;
using Program = std::vector<std::uint8_t>;

// A tree holding `keys` with values 1, 2, ... and the reference root of the
// same entries, computed from the full-tree definition.
struct Fixture {
  Tree tree;
  // The same key-to-value-word entries as the tree holds, for the reference root and the leaf
  // values.
  std::map<H256, H256> entries;
};

Fixture fixture_with(const std::vector<H256>& keys) {
  Fixture f;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_TRUE(f.tree.update(keys[i], TestValue{i + 1}));
    f.entries[keys[i]] = testing::value_word(TestValue{i + 1});
  }
  return f;
}

// sorted_leaves returns the (key, value word) pairs of `keys` in tree order.
Leaves sorted_leaves(const Fixture& f, std::vector<H256> keys) {
  // Sorted and without duplicates, matching the order and count in which run_proof takes leaves.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  Leaves out;
  for (const H256& k : keys) {
    const auto it = f.entries.find(k);
    // An absent key's leaf carries the zero word.
    out.emplace_back(k, it == f.entries.end() ? H256{} : it->second);
  }
  return out;
}

Program fixture_program(const Fixture& f, const std::vector<H256>& keys) {
  const auto record = f.tree.merkle_proof(keys);
  EXPECT_TRUE(record) << record.error().message();
  // A failed record or compile returns an empty program, which run_proof does not run.
  if (!record) return {};
  const auto compiled = compile(*record, sorted_leaves(f, keys));
  EXPECT_TRUE(compiled) << compiled.error().message();
  return compiled ? compiled->program : Program{};
}

// The offsets of every 'P' height byte: the only bytes a sibling word
// leaves partly free (see proof_verifier.h).
std::set<std::size_t> p_height_offsets(const Program& program) {
  std::set<std::size_t> out;
  for (std::size_t pc = 0; pc < program.size();) {
    if (program[pc] == kOpProof) out.insert(pc + 1);
    // The step per instruction is its total length: 1 for a leaf, 34 for a proof (opcode, height,
    // 32-byte word), 2 for a hash (opcode, height).
    pc += program[pc] == kOpLeaf ? 1 : program[pc] == kOpProof ? 34 : 2;
  }
  return out;
}

bool verifies(const Program& program, const Leaves& leaves, const H256& root) {
  // A failing run counts as not verifying, just like a wrong root.
  const auto computed = run_proof(program, leaves);
  return computed && *computed == root;
}

// Random key subsets of random trees (empty, one leaf, keys differing only
// in bit 0 or in low bits, absent keys next to present ones), each proof
// run against the reference root; then every changed byte outside 'P'
// heights and every changed value word must miss it.
TEST(ProofVerifier, ProofsOfRandomTreesVerifyAndMutationsNeverDo) {
  std::mt19937_64 rng(7);
  for (std::size_t size : {0u, 1u, 2u, 9u, 120u}) {
    const std::vector<H256> stored = mixed_keys(rng, size);
    const Fixture f = fixture_with(stored);
    // The expected root comes from the definition, not from the tree, so tree and compiler are
    // both checked against it.
    const H256 root = testing::reference_root(f.entries);
    for (int round = 0; round < 5; ++round) {
      SCOPED_TRACE("size " + std::to_string(size) + " round " + std::to_string(round));
      std::vector<H256> keys;
      for (std::size_t i = 0; size > 0 && i < rng() % 6 + 1; ++i) keys.push_back(stored[rng() % size]);
      for (std::size_t i = 0; i < rng() % 3 + (keys.empty() ? 1 : 0); ++i) {
        H256 k = size == 0 ? random_word(rng) : stored[rng() % size];
        // Only bits of the first two bytes are flipped, so the absent key often shares most of its
        // path with a stored one.
        k.bytes[rng() % 2] ^= std::uint8_t(1u << (rng() % 8));  // often a near neighbour
        if (!f.entries.contains(k)) keys.push_back(k);
      }
      if (keys.empty()) continue;
      const Program program = fixture_program(f, keys);
      const Leaves leaves = sorted_leaves(f, keys);
      // Both the program and the leaves come out of the tree, so this checks the whole chain
      // against the definition.
      ASSERT_EQ(run_proof(program, leaves), root);

      const std::set<std::size_t> free_heights = p_height_offsets(program);
      for (std::size_t at = 0; at < program.size(); ++at) {
        if (free_heights.contains(at)) continue;
        // Low bit, high bit and a random odd mask; being odd, the mask is never zero, so the byte
        // always changes.
        for (std::uint8_t flip : {std::uint8_t{0x01}, std::uint8_t{0x80}, std::uint8_t(rng() | 1)}) {
          Program changed = program;
          changed[at] ^= flip;
          EXPECT_FALSE(verifies(changed, leaves, root)) << "byte " << at << " ^ " << int(flip);
        }
      }
      for (std::size_t i = 0; i < leaves.size(); ++i) {
        Leaves changed = leaves;
        // A zero value becomes a random word and any other becomes zero, so each leaf's hash
        // changes.
        changed[i].second = changed[i].second.is_zero() ? random_word(rng) : H256{};
        EXPECT_FALSE(verifies(program, changed, root)) << "leaf " << i;
      }
    }
  }
}

// Keys a and b fork at height 9; a fault reports the offset of the instruction byte where it is
// found, and 'leaves left over' and 'more than one entry left' report the end of the program.
TEST(ProofVerifier, FaultsNameTheirByte) {
  const H256 a = word_with_bits({4, 130});
  const H256 b = word_with_bits({4, 9, 130});  // forks from a at height 9
  const H256 v = word_with_bits({1});
  const Leaves one{{a, v}};
  const Leaves two{{a, v}, {b, v}};
  Program p_op{kOpLeaf, kOpProof, 3};
  // p_op is leaf, proof, height 3 and 32 zero bytes: 35 bytes.
  p_op.resize(2 + 33);  // a full 'P' with a zero sibling word
  struct Case {
    const char* name;
    Program program;
    Leaves leaves;
    std::string message;
  };
  const Case cases[] = {
      {"unknown instruction", {kOpLeaf, 0x41}, one, "unknown instruction 0x41 at byte 1"},
      {"truncated P", {kOpLeaf, kOpProof, 3, 0}, one,
       "truncated operand of instruction 0x50 at byte 1"},
      {"truncated H", {kOpLeaf, kOpLeaf, kOpHash}, two,
       "truncated operand of instruction 0x48 at byte 2"},
      {"P on an empty stack", Program(p_op.begin() + 1, p_op.end()), one,
       "stack underflow at byte 0"},
      {"H over one entry", {kOpLeaf, kOpHash, 9}, one, "stack underflow at byte 1"},
      {"L past the last pair", {kOpLeaf, kOpLeaf, kOpHash, 9}, one, "leaves exhausted at byte 1"},
      {"H below the fork", {kOpLeaf, kOpLeaf, kOpHash, 8}, two, "merge of non-siblings at byte 2"},
      {"H above the fork", {kOpLeaf, kOpLeaf, kOpHash, 10}, two, "merge of non-siblings at byte 2"},
      {"H after a merge at its height",
       [] {
         // Bytes 0..34 are a leaf and a 'P' at height 9, 35 is a leaf and 36 a hash at 9, the same
         // height the first entry already merged at.
         Program p{kOpLeaf, kOpProof, 9};
         p.resize(35);
         p.insert(p.end(), {kOpLeaf, kOpHash, 9});
         return p;
       }(),
       two, "merge height not above the entry's last merge at byte 36"},
      {"P below a merge", [&] {
         // The hash at height 9 is bytes 2..3, so the 'P' at height 3 starts at byte 4, below that
         // merge.
         Program p{kOpLeaf, kOpLeaf, kOpHash, 9};
         p.insert(p.end(), p_op.begin() + 1, p_op.end());
         return p;
       }(),
       two, "merge height not above the entry's last merge at byte 4"},
      {"a pair not used", {kOpLeaf}, two, "leaves left over at byte 1"},
      {"two entries at the end", {kOpLeaf, kOpLeaf}, two, "more than one entry left at byte 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = run_proof(c.program, c.leaves);
    ASSERT_FALSE(run);
    EXPECT_EQ(message(run.error()), c.message);
  }
}

TEST(ProofVerifier, SmallProgramsGiveTheirRoots) {
  const H256 a = word_with_bits({4, 130});
  const H256 a0 = word_with_bits({0, 4, 130});
  const H256 v = word_with_bits({1});
  const H256 w = word_with_bits({2});
  EXPECT_EQ(run_proof(Program{kOpLeaf}, Leaves{{a, v}}), ref_leaf(a, v));
  EXPECT_EQ(run_proof(Program{kOpLeaf, kOpLeaf, kOpHash, 0}, Leaves{{a, v}, {a0, w}}),
            testing::ref_hash64(ref_leaf(a, v), ref_leaf(a0, w)));
  // Two absent keys of the empty tree merge to the zero root.
  EXPECT_EQ(run_proof(Program{kOpLeaf, kOpLeaf, kOpHash, 0}, Leaves{{a, {}}, {a0, {}}}), H256{});
}

TEST(ProofVerifier, TheEmptyProgramIsNotRun) {
  // An empty program is a precondition failure that throws, not a fault returned as an error.
  EXPECT_THROW((void)run_proof(Program{}, Leaves{}), InternalError);
}

}  // namespace
}  // namespace zol::smt

// What a failed allocation leaves behind in a tree: every allocation of a
// write, an overwrite, a delete, a deep copy and a proof is made to fail in
// turn, and the tree must come out exactly as it went in, usable, with
// nothing leaked.
#include "smt/tree.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/keccak.h"
#include "smt/compile.h"
#include "smt/smt_test_support.h"
#include "smt/store_test_access.h"
#include "support/failing_allocator.h"

namespace zol::smt {
namespace {

using zol::testing::blocks_left_by_failure;
using zol::testing::for_each_allocation_failure;

// Note: a value that owns heap memory, as items do, and counts the live
// instances that hold a text, so that a test can tell whether the store
// keeps a value that no leaf names.
struct Note {
  static inline std::ptrdiff_t holding = 0;
  std::string text;

  Note() = default;
  explicit Note(std::string t) : text(std::move(t)) { holding += !text.empty(); }
  Note(const Note& other) : text(other.text) { holding += !text.empty(); }
  Note(Note&& other) noexcept : text(std::exchange(other.text, {})) {}
  Note& operator=(const Note& other) {
    std::string copy = other.text;
    holding += std::ptrdiff_t(!copy.empty()) - std::ptrdiff_t(!text.empty());
    text = std::move(copy);
    return *this;
  }
  Note& operator=(Note&& other) noexcept {
    holding -= !text.empty();
    text = std::exchange(other.text, {});
    return *this;
  }
  ~Note() { holding -= !text.empty(); }
};

H256 value_word(const Note& note) {
  if (note.text.empty()) return H256{};
  return H256{keccak256({reinterpret_cast<const std::uint8_t*>(note.text.data()), note.text.size()})};
}

using NoteTree = SparseMerkleTree<Note>;

// Longer than a short-string buffer, so that copying a Note allocates.
std::string text_of(std::size_t i, int version) {
  return "note " + std::to_string(i) + " of a tree under memory pressure, v" +
         std::to_string(version);
}

// Snapshot: everything a caller can observe of a tree.
using Snapshot = testing::StoreEntries<std::string>;

Snapshot snapshot(const NoteTree& tree) {
  return testing::store_entries(tree, [](const Note& note) { return note.text; });
}

// write_under_pressure writes `text` under `key` (empty: deletes) with each
// of the write's allocations failing in turn. After every failure the tree
// must be as before and no value may be left in the store without a leaf;
// the write that finally completes must give the root `twin` gets from the
// same write. Returns the number of failed attempts.
std::size_t write_under_pressure(NoteTree& tree, NoteTree& twin, const H256& key,
                                 const std::string& text) {
  const Snapshot before = snapshot(tree);
  const std::ptrdiff_t holding = Note::holding;
  const std::size_t failures = for_each_allocation_failure(
      [&] { (void)tree.update(key, Note(text)).value(); },
      [&] {
        EXPECT_TRUE(snapshot(tree) == before);
        EXPECT_EQ(Note::holding, holding);
      });
  EXPECT_TRUE(twin.update(key, Note(text)));
  EXPECT_EQ(tree.root(), twin.root());
  return failures;
}

std::map<H256, H256> value_words(const std::vector<H256>& keys, int version) {
  std::map<H256, H256> out;
  for (std::size_t i = 0; i < keys.size(); ++i) out[keys[i]] = value_word(Note(text_of(i, version)));
  return out;
}

// Enough keys that the writes grow every part of the store: the slot and
// value arenas past their first chunks, the leaf index several times, the
// free lists.
constexpr std::size_t kKeys = 300;

TEST(TreeAllocationFailure, WritesOverwritesAndDeletesLeaveTheTreeAsItWas) {
  std::mt19937_64 rng(11);
  const std::vector<H256> keys = testing::mixed_keys(rng, kKeys);
  NoteTree tree, twin;
  std::size_t failures = 0;
  for (std::size_t i = 0; i < keys.size(); ++i)
    failures += write_under_pressure(tree, twin, keys[i], text_of(i, 1));
  EXPECT_EQ(tree.root(), testing::reference_root(value_words(keys, 1)));
  for (std::size_t i = 0; i < keys.size(); ++i)
    failures += write_under_pressure(tree, twin, keys[i], text_of(i, 2));
  EXPECT_EQ(tree.root(), testing::reference_root(value_words(keys, 2)));
  for (std::size_t i = 0; i < keys.size(); ++i)
    failures += write_under_pressure(tree, twin, keys[i], "");
  EXPECT_TRUE(tree.root().is_zero());
  EXPECT_EQ(testing::leaf_count(tree.store()).value(), 0u);
  EXPECT_EQ(testing::branch_count(tree.store()).value(), 0u);
  // At least the value each write copies in could fail.
  EXPECT_GT(failures, 2 * kKeys);
}

// A failed copy frees whatever it copied; the tree copied from is untouched.
TEST(TreeAllocationFailure, DeepCopyLeavesNothingBehind) {
  std::mt19937_64 rng(12);
  const std::vector<H256> keys = testing::mixed_keys(rng, kKeys);
  NoteTree tree;
  for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_TRUE(tree.update(keys[i], Note(text_of(i, 1))));
  const Snapshot before = snapshot(tree);
  const std::ptrdiff_t holding = Note::holding;
  std::size_t leaked = 0;
  const std::size_t failures = for_each_allocation_failure(
      [&] { blocks_left_by_failure(leaked, [&] { (void)tree.deep_copy(); }); },
      [&] {
        EXPECT_EQ(leaked, 0u);
        EXPECT_EQ(Note::holding, holding);
        EXPECT_TRUE(snapshot(tree) == before);
      });
  // The copy shares the slots and values: a few lists, not a value each.
  EXPECT_LT(failures, kKeys / 10);

  NoteTree copy = tree.deep_copy();
  EXPECT_TRUE(snapshot(copy) == before);
  ASSERT_TRUE(copy.update(keys[0], Note()));
  EXPECT_TRUE(snapshot(tree) == before);
}

// A value a copy removes while the original shares it stays for the
// original; once the copy owns the values alone, its next write frees
// those it removed.
TEST(TreeAllocationFailure, ValuesACopyRemovedAreFreedOnceItOwnsThemAlone) {
  std::mt19937_64 rng(16);
  const std::vector<H256> keys = testing::mixed_keys(rng, kKeys);
  const std::ptrdiff_t holding = Note::holding;
  std::optional<NoteTree> tree(std::in_place);
  for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_TRUE(tree->update(keys[i], Note(text_of(i, 1))));
  NoteTree copy = tree->deep_copy();
  for (const H256& key : keys) ASSERT_TRUE(copy.update(key, Note()));
  EXPECT_EQ(Note::holding - holding, std::ptrdiff_t(kKeys));  // the original's
  tree.reset();
  ASSERT_TRUE(copy.update(keys[0], Note(text_of(0, 2))));
  EXPECT_EQ(Note::holding - holding, 1);
}

// Writes to a copy change slots and values it shares with the original.
// Under memory pressure they fail as any write does, and whatever happens
// to the copy never reaches the original. Enough writes that the copy's
// changes outgrow its overlay and it takes its own chunks midway.
TEST(TreeAllocationFailure, WritesToACopyLeaveBothTreesAsTheyWere) {
  std::mt19937_64 rng(15);
  const std::vector<H256> keys = testing::mixed_keys(rng, kKeys);
  NoteTree tree;
  for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_TRUE(tree.update(keys[i], Note(text_of(i, 1))));
  const Snapshot before = snapshot(tree);
  NoteTree copy = tree.deep_copy();
  NoteTree twin = tree.deep_copy();
  for (int round = 2; round < 5; ++round)
    for (std::size_t i = 0; i < keys.size(); ++i)
      write_under_pressure(copy, twin, keys[i], (i + round) % 4 == 0 ? "" : text_of(i, round));
  EXPECT_TRUE(snapshot(tree) == before);
  EXPECT_EQ(tree.root(), testing::reference_root(value_words(keys, 1)));
}

// A batch (overwrites, inserts, deletes) is all or nothing under memory
// pressure too, and leaves no value behind that no leaf names.
TEST(TreeAllocationFailure, BatchesLeaveTheTreeAsItWas) {
  std::mt19937_64 rng(14);
  const std::vector<H256> keys = testing::mixed_keys(rng, 2 * kKeys);
  NoteTree tree, twin;
  for (std::size_t i = 0; i < kKeys; ++i) {
    ASSERT_TRUE(tree.update(keys[i], Note(text_of(i, 1))));
    ASSERT_TRUE(twin.update(keys[i], Note(text_of(i, 1))));
  }
  std::vector<std::pair<H256, Note>> batch;
  for (std::size_t i = 0; i < keys.size(); i += 3) batch.emplace_back(keys[i], Note(text_of(i, 2)));
  for (std::size_t i = 1; i < keys.size(); i += 5) batch.emplace_back(keys[i], Note());

  const Snapshot before = snapshot(tree);
  const std::ptrdiff_t holding = Note::holding;
  const std::size_t failures = for_each_allocation_failure(
      [&] { (void)tree.apply_batch(batch).value(); },
      [&] {
        EXPECT_TRUE(snapshot(tree) == before);
        EXPECT_EQ(Note::holding, holding);
      });
  EXPECT_GT(failures, 0u);
  for (const auto& [key, note] : batch) ASSERT_TRUE(twin.update(key, note));
  EXPECT_TRUE(snapshot(tree) == snapshot(twin));
}

// A failed bulk build frees everything it built and every value it took.
TEST(TreeAllocationFailure, BulkBuildLeavesNothingBehind) {
  std::mt19937_64 rng(15);
  const std::vector<H256> keys = testing::mixed_keys(rng, kKeys);
  std::vector<std::pair<H256, Note>> pairs;
  for (std::size_t i = 0; i < keys.size(); ++i) pairs.emplace_back(keys[i], Note(text_of(i, 1)));
  pairs.emplace_back(keys[0], Note());  // a deletion among them
  const std::ptrdiff_t holding = Note::holding;
  std::size_t leaked = 0;
  const std::size_t failures = for_each_allocation_failure(
      [&] { blocks_left_by_failure(leaked, [&] { (void)NoteTree::from_pairs(pairs); }); },
      [&] {
        EXPECT_EQ(leaked, 0u);
        EXPECT_EQ(Note::holding, holding);
      });
  EXPECT_GT(failures, kKeys);  // every value copy allocates
  NoteTree twin;
  for (const auto& [key, note] : pairs) ASSERT_TRUE(twin.update(key, note));
  EXPECT_TRUE(snapshot(NoteTree::from_pairs(pairs)) == snapshot(twin));
}

// Proofs only read; a failed one leaves the tree as it was, and the proof
// that completes is the one built without pressure.
TEST(TreeAllocationFailure, ProofsLeaveTheTreeAsItWas) {
  std::mt19937_64 rng(13);
  const std::vector<H256> keys = testing::mixed_keys(rng, kKeys + 8);
  NoteTree tree;
  for (std::size_t i = 0; i < kKeys; ++i) ASSERT_TRUE(tree.update(keys[i], Note(text_of(i, 1))));
  // Twenty keys present, eight absent.
  std::vector<H256> proven(keys.begin() + kKeys - 20, keys.end());
  std::vector<std::pair<H256, H256>> pairs;
  for (const H256& key : proven) pairs.emplace_back(key, value_word(tree.get(key).value()));
  const CompiledMerkleProof expected = compile(tree.merkle_proof(proven).value(), pairs).value();

  const Snapshot before = snapshot(tree);
  CompiledMerkleProof got;
  const std::size_t failures = for_each_allocation_failure(
      [&] { got = compile(tree.merkle_proof(proven).value(), pairs).value(); },
      [&] {
        EXPECT_EQ(tree.root(), before.root);
        EXPECT_EQ(testing::leaf_count(tree.store()).value(), before.leaves.size());
      });
  EXPECT_GT(failures, 0u);
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(snapshot(tree) == before);
  ASSERT_TRUE(tree.update(keys[kKeys], Note(text_of(kKeys, 1))));
}

}  // namespace
}  // namespace zol::smt

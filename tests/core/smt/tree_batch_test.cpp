// Bulk build and batch writes against the same writes made one by one: the
// batch must end with the same root, the same value under every key and
// the same store entries (Pair keys included).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "smt/smt_test_support.h"
#include "smt/store_test_access.h"
#include "smt/tree.h"

namespace zol::smt {
namespace {

using testing::expect_store_invariants;
using testing::mixed_keys;
using testing::TestValue;
using testing::Tree;
using testing::word_with_bits;

using Writes = std::vector<std::pair<H256, TestValue>>;

using Entries = testing::StoreEntries<std::uint64_t>;

Entries entries_of(const Tree& tree) {
  return testing::store_entries(tree, [](const TestValue& value) { return value.n; });
}

void write_one_by_one(Tree& tree, const Writes& writes) {
  for (const auto& [key, value] : writes) ASSERT_TRUE(tree.update(key, value).has_value());
}

// live_slots counts the store's slots that are not free: in a sound store
// each holds an entry, so a slot the batch forgot to free shows here.
std::size_t live_slots(const Tree& tree) {
  return StoreTestAccess<TestValue>::branches(tree.store())
      .read([](const detail::NodeTable& table) {
        std::size_t live = 0;
        for (std::uint32_t s = 0; s < table.slot_end(); ++s)
          live += !(table[s].flags & detail::kFreeSlot);
        return live;
      })
      .value();
}

// expect_same_trees checks that `batched` and `single` agree in root,
// entries and the value under every key of `writes`.
void expect_same_trees(const Tree& batched, const Tree& single, const Writes& writes) {
  EXPECT_EQ(batched.root(), single.root());
  const Entries entries = entries_of(batched);
  EXPECT_TRUE(entries == entries_of(single));
  std::set<H256> words;
  for (const auto& [word, branch] : entries.branches) words.insert(word);
  for (const auto& [word, leaf] : entries.leaves) words.insert(word);
  EXPECT_EQ(live_slots(batched), words.size());
  for (const auto& [key, value] : writes)
    EXPECT_EQ(batched.get(key).value().n, single.get(key).value().n);
  expect_store_invariants(batched);
}

struct RandomBatch {
  const char* name;
  std::size_t present;      // keys written before the batch
  std::size_t writes;       // writes in the batch
  unsigned delete_percent;  // writes that delete (present or absent keys)
  std::uint64_t values;     // values drawn from 1..values: small means many equal leaves
};

// random_batch draws writes over a pool of keys that share long prefixes,
// half of them present in the tree, so that a batch overwrites, inserts,
// deletes present and absent keys, and repeats keys.
Writes random_batch(std::mt19937_64& rng, const std::vector<H256>& pool, const RandomBatch& c) {
  Writes out;
  for (std::size_t i = 0; i < c.writes; ++i) {
    const H256& key = pool[rng() % pool.size()];
    const bool deletes = rng() % 100 < c.delete_percent;
    out.emplace_back(key, TestValue{deletes ? 0 : rng() % c.values + 1});
  }
  return out;
}

TEST(TreeBatch, MatchesOneByOneWritesOnRandomTrees) {
  const RandomBatch cases[] = {
      {"build", 0, 400, 0, 1000},
      {"build with deletes and repeats", 0, 600, 30, 3},
      {"small batch into a tree", 300, 12, 20, 1000},
      {"large batch into a tree", 300, 900, 25, 5},
      {"deletes only", 200, 400, 100, 1},
      {"one write", 150, 1, 0, 1000},
      {"one delete", 150, 1, 100, 1},
      {"into a single leaf", 1, 40, 20, 4},
      // Over 512 writes on each side of the top fork: planned on two cores.
      {"batch shared over the cores", 2000, 3000, 20, 50},
  };
  std::mt19937_64 rng(41);
  for (const RandomBatch& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(round);
      const std::vector<H256> pool = mixed_keys(rng, 2 * c.present + c.writes / 2 + 2);
      Writes before;
      for (std::size_t i = 0; i < c.present; ++i)
        before.emplace_back(pool[i], TestValue{rng() % c.values + 1});
      const Writes batch = random_batch(rng, pool, c);

      Tree single;
      write_one_by_one(single, before);
      Tree batched = c.present == 0 ? Tree() : single.deep_copy();
      write_one_by_one(single, batch);
      const TreeResult<H256> root = batched.apply_batch(batch);
      ASSERT_TRUE(root.has_value()) << root.error().message();
      EXPECT_EQ(*root, single.root());
      expect_same_trees(batched, single, batch);
      if (c.present == 0) expect_same_trees(Tree::from_pairs(batch), single, batch);
      // A second batch works on what the first one left.
      write_one_by_one(single, before);
      ASSERT_TRUE(batched.apply_batch(before).has_value());
      expect_same_trees(batched, single, before);
    }
  }
}

// A build large enough that its values move, its writes are sorted and its
// two halves are built on two cores (over 32768 writes, over 16384 a side),
// with keys repeated across the halves, with deletions and without, ends
// where the same writes one by one end, entries and Pair keys included.
TEST(TreeBatch, BuildSharedOverTheCoresMatchesOneByOneWrites) {
  std::mt19937_64 rng(43);
  const std::vector<H256> pool = mixed_keys(rng, 50'000);
  for (const unsigned delete_percent : {10u, 0u}) {
    SCOPED_TRACE(delete_percent);
    const Writes writes =
        random_batch(rng, pool, {"large build", 0, 70'000, delete_percent, 1000});
    Tree single;
    write_one_by_one(single, writes);
    expect_same_trees(Tree::from_pairs(writes), single, writes);
  }
}

// Small batches whose outcome depends on order and on the key each Pair
// keeps: the last write of a key wins, and a Pair keeps the key of the last
// write under it, even of a deletion that changed nothing.
TEST(TreeBatch, OrderOfWritesDecidesLikeSingleWrites) {
  const H256 a = word_with_bits({1, 200});
  const H256 a0 = word_with_bits({0, 1, 200});  // differs from a only in bit 0
  const H256 b = word_with_bits({7, 200});
  const H256 top = word_with_bits({255});
  struct Case {
    const char* name;
    Writes before;
    Writes batch;
  };
  const Case cases[] = {
      {"repeated key, last wins", {}, {{a, {1}}, {b, {2}}, {a, {3}}}},
      {"write then delete", {}, {{a, {1}}, {a0, {2}}, {a, {0}}}},
      {"delete then write", {{a, {1}}}, {{a, {0}}, {a, {5}}}},
      {"keys differing in bit 0 only", {}, {{a0, {1}}, {a, {2}}}},
      {"delete of an absent key under a fork", {{a, {1}}, {b, {2}}}, {{a0, {0}}}},
      {"delete of an absent key beside the tree", {{a, {1}}, {b, {2}}}, {{top, {0}}}},
      {"same value again", {{a, {1}}, {b, {2}}, {top, {3}}}, {{top, {3}}, {a, {1}}}},
      {"every key deleted", {{a, {1}}, {b, {2}}}, {{b, {0}}, {a, {0}}, {top, {0}}}},
      {"only deletes into an empty tree", {}, {{a, {0}}, {b, {0}}}},
      {"a single leaf replaced", {{a, {1}}}, {{a, {2}}}},
      {"a single leaf joined", {{a, {1}}}, {{a0, {2}}}},
  };
  // A chain with a fork at every height: key i has bit i alone set.
  Writes chain_before, chain_batch;
  for (int bit = 0; bit < 256; ++bit) {
    Writes& into = bit % 2 == 0 ? chain_before : chain_batch;
    into.emplace_back(word_with_bits({bit}), TestValue{std::uint64_t(bit) + 1});
  }
  chain_batch.emplace_back(word_with_bits({0}), TestValue{0});
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({"a fork at every height", chain_before, chain_batch});
  all.push_back({"a chain built at once", {}, chain_batch});
  for (const Case& c : all) {
    SCOPED_TRACE(c.name);
    Tree single;
    write_one_by_one(single, c.before);
    Tree batched = single.deep_copy();
    write_one_by_one(single, c.batch);
    ASSERT_TRUE(batched.apply_batch(c.batch).has_value());
    expect_same_trees(batched, single, c.batch);
    if (c.before.empty()) expect_same_trees(Tree::from_pairs(c.batch), single, c.batch);
  }
}

TEST(TreeBatch, EmptyBatchChangesNothing) {
  std::mt19937_64 rng(42);
  Tree tree;
  for (const H256& key : mixed_keys(rng, 50)) ASSERT_TRUE(tree.update(key, TestValue{7}));
  const Entries before = entries_of(tree);
  EXPECT_EQ(tree.apply_batch({}).value(), before.root);
  EXPECT_TRUE(entries_of(tree) == before);
  EXPECT_TRUE(Tree::from_pairs({}).root().is_zero());
}

// A batch whose walk meets a missing entry fails as the single write of
// that key does, before any change.
TEST(TreeBatch, FailedBatchLeavesTheTreeAsItWas) {
  std::mt19937_64 rng(43);
  const std::vector<H256> keys = mixed_keys(rng, 80);
  Tree tree;
  for (const H256& key : keys) ASSERT_TRUE(tree.update(key, TestValue{1}));
  // Damage the store: the Single of keys[5] goes missing.
  const H256 leaf = testing::ref_leaf(keys[5], testing::value_word(TestValue{1}));
  ASSERT_TRUE(testing::remove_branch(tree.store(), leaf));
  const Entries before = entries_of(tree);

  Tree copy = tree.deep_copy();
  const TreeResult<H256> single = copy.update(keys[5], TestValue{2});
  ASSERT_FALSE(single.has_value());

  const Writes batch = {{keys[1], {9}}, {keys[70], {0}}, {keys[5], {2}}, {keys[3], {4}}};
  const TreeResult<H256> batched = tree.apply_batch(batch);
  ASSERT_FALSE(batched.has_value());
  EXPECT_EQ(batched.error(), single.error());
  EXPECT_TRUE(entries_of(tree) == before);
  // Writes that avoid the damage still go through.
  ASSERT_TRUE(tree.apply_batch({{keys[1], {9}}}).has_value());
}

// A batch planned on two cores fails as one planned on one core: with
// damage on both sides of the top fork, the left side's missing entry is
// the one reported, as the walk meets it first; with damage on the right
// only, the right one.
TEST(TreeBatch, BatchSharedOverTheCoresReportsTheFirstDamageItsWalkMeets) {
  std::mt19937_64 rng(47);
  std::vector<H256> keys;
  for (int i = 0; i < 3000; ++i) keys.push_back(testing::random_word(rng));
  const auto on_side = [&](bool right) {
    return *std::find_if(keys.begin(), keys.end(),
                         [&](const H256& k) { return k.get_bit(255) == right; });
  };
  const H256 left = on_side(false), right = on_side(true);
  Writes batch;
  for (const H256& key : keys) batch.emplace_back(key, TestValue{2});
  for (const bool damage_left : {true, false}) {
    SCOPED_TRACE(damage_left);
    Tree tree;
    for (const H256& key : keys) ASSERT_TRUE(tree.update(key, TestValue{1}));
    const auto damage = [&](const H256& key) {
      const H256 leaf = testing::ref_leaf(key, testing::value_word(TestValue{1}));
      EXPECT_TRUE(testing::remove_branch(tree.store(), leaf));
      return TreeError::missing_branch(leaf);
    };
    const TreeError expected = damage_left ? damage(left) : damage(right);
    if (damage_left) damage(right);
    const Entries before = entries_of(tree);
    const TreeResult<H256> batched = tree.apply_batch(batch);
    ASSERT_FALSE(batched.has_value());
    EXPECT_EQ(batched.error(), expected);
    EXPECT_TRUE(entries_of(tree) == before);
  }
}

}  // namespace
}  // namespace zol::smt

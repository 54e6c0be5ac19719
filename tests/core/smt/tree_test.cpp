/*
 * Exercises the sparse Merkle tree's update, get and root against reference_root, which is
 * computed from a plain map of key to value word, and against the store invariants checked by the
 * test helpers. Writing 0 removes a key, absent keys read back as 0, and the root must not depend
 * on the order of writes. Later tests copy trees with deep_copy and check that copies stay
 * independent. The last tests damage the store directly through remove_leaf, remove_branch and
 * insert_branch, then check that errors are reported and the root is kept.
 */
#include "smt/tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "base/internal_error.h"
#include "smt/smt_test_support.h"
#include "smt/store_test_access.h"

namespace zol::smt {
namespace {

using testing::branch_count;
using testing::expect_store_invariants;
using testing::get_branch;
using testing::insert_branch;
using testing::leaf_count;
using testing::mixed_keys;
using testing::random_word;
using testing::ref_hash64;
using testing::ref_leaf;
using testing::reference_root;
using testing::remove_branch;
using testing::remove_leaf;
using testing::TestValue;
using testing::Tree;
using testing::word_with_bits;

// A failed update records a test failure instead of aborting, and yields the zero word so that
// root comparisons fail visibly.
H256 must_update(Tree& tree, const H256& key, std::uint64_t n) {
  const TreeResult<H256> root = tree.update(key, TestValue{n});
  EXPECT_TRUE(root.has_value()) << root.error().message();
  return root.value_or(H256{});
}

// On failure this returns all ones (~0), which no test here expects, so a failed read cannot match
// an expected value.
std::uint64_t must_get(const Tree& tree, const H256& key) {
  const TreeResult<TestValue> v = tree.get(key);
  EXPECT_TRUE(v.has_value()) << v.error().message();
  return v ? v->n : ~0ull;
}

// These overloads take the Tree and unwrap the store-level counts named by the using-declarations
// above.
std::size_t branch_count(const Tree& t) { return branch_count(t.store()).value(); }
std::size_t leaf_count(const Tree& t) { return leaf_count(t.store()).value(); }

TEST(Tree, NewTreeIsEmpty) {
  const Tree tree;
  // A fresh tree has the zero root, and any key reads as 0.
  EXPECT_TRUE(tree.root().is_zero());
  EXPECT_EQ(must_get(tree, word_with_bits({5})), 0u);
}

TEST(Tree, SmallTreesMatchTheDefinition) {
  const H256 a = word_with_bits({1, 100});
  const H256 a0 = word_with_bits({0, 1, 100});  // differs from a only in bit 0
  const H256 v1 = testing::value_word(TestValue{1});
  const H256 v2 = testing::value_word(TestValue{2});

  Tree one;
  // With one key the root is that key's leaf hash, with no branch hashing above it.
  EXPECT_EQ(must_update(one, a, 1), ref_leaf(a, v1));

  // The key with bit 0 clear is the left child at fork height 0.
  Tree two;
  must_update(two, a0, 2);
  // a0 is written first, yet a is hashed on the left. Only the key bits decide the sides, not the
  // order of writes.
  EXPECT_EQ(must_update(two, a, 1), ref_hash64(ref_leaf(a, v1), ref_leaf(a0, v2)));
  expect_store_invariants(two);
}

TEST(Tree, RootMatchesReferenceOverRandomKeySets) {
  std::mt19937_64 rng(7);
  // The sizes run from a lone leaf and a single pair up to deep trees.
  for (std::size_t size : {1u, 2u, 3u, 17u, 200u, 1500u}) {
    SCOPED_TRACE(size);
    Tree tree;
    std::map<H256, H256> entries;
    for (const H256& key : mixed_keys(rng, size)) {
      // Adding 1 gives values from 1 to 1000, so no write in this loop is a delete.
      const std::uint64_t n = rng() % 1000 + 1;
      must_update(tree, key, n);
      entries[key] = testing::value_word(TestValue{n});
    }
    EXPECT_EQ(tree.root(), reference_root(entries));
    for (const auto& [key, word] : entries) {
      const TreeResult<TestValue> got = tree.get(key);
      ASSERT_TRUE(got);
      EXPECT_EQ(testing::value_word(*got), word);
    }
    expect_store_invariants(tree);
  }
}

TEST(Tree, AbsentKeysReadAsEmpty) {
  std::mt19937_64 rng(8);
  Tree tree;
  const std::vector<H256> keys = mixed_keys(rng, 300);
  for (const H256& k : keys) must_update(tree, k, 5);
  for (const H256& k : keys) {
    H256 near = k;
    near.bytes[0] ^= 2;  // shares the top 254 bits
    // This skips the rare case where the flipped key is itself stored.
    if (std::find(keys.begin(), keys.end(), near) == keys.end()) {
      // The near key agrees with a stored key on every bit above bit 1, yet it must still read as
      // absent.
      EXPECT_EQ(must_get(tree, near), 0u);
    }
  }
  EXPECT_EQ(must_get(tree, random_word(rng)), 0u);
}

TEST(Tree, RootDoesNotDependOnWriteOrder) {
  std::mt19937_64 rng(9);
  std::vector<H256> keys = mixed_keys(rng, 400);
  Tree forward, shuffled;
  // Each value comes from a byte of its own key, so both trees get the same value per key. The +1
  // keeps every value non-zero.
  for (const H256& k : keys) must_update(forward, k, k.bytes[3] + 1u);
  std::shuffle(keys.begin(), keys.end(), rng);
  for (const H256& k : keys) must_update(shuffled, k, k.bytes[3] + 1u);
  EXPECT_EQ(forward.root(), shuffled.root());
  // This rules out both roots matching only because both are empty.
  EXPECT_FALSE(forward.root().is_zero());
}

TEST(Tree, DeletingEverythingEmptiesTheStore) {
  std::mt19937_64 rng(10);
  std::vector<H256> keys = mixed_keys(rng, 300);
  Tree tree;
  for (const H256& k : keys) must_update(tree, k, 3);
  std::shuffle(keys.begin(), keys.end(), rng);
  // Writing 0 to every key, in a new order, must leave neither branches nor leaves behind.
  for (const H256& k : keys) must_update(tree, k, 0);
  EXPECT_TRUE(tree.root().is_zero());
  EXPECT_EQ(branch_count(tree), 0u);
  EXPECT_EQ(leaf_count(tree), 0u);
}

TEST(Tree, NoOpWritesKeepTheRootAndStore) {
  std::mt19937_64 rng(11);
  Tree tree;
  const std::vector<H256> keys = mixed_keys(rng, 100);
  for (const H256& k : keys) must_update(tree, k, 9);
  const H256 root = tree.root();
  const std::size_t branches = branch_count(tree), leaves = leaf_count(tree);

  // Flipping bit 2 gives a key that is absent but lies beside a stored one.
  H256 absent_near = keys[0];
  absent_near.bytes[0] ^= 4;
  const H256 cases[] = {random_word(rng), absent_near, keys[1]};
  for (const H256& key : cases) {
    SCOPED_TRACE(to_hex(key));
    // keys[1] already holds 9, so writing 9 again changes nothing.
    if (key == keys[1]) {
      EXPECT_EQ(must_update(tree, key, 9), root);  // rewrite the stored value
    } else {
      EXPECT_EQ(must_update(tree, key, 0), root);  // delete an absent key
    }
    // Unchanged counts show the no-op write neither added entries nor left any behind.
    EXPECT_EQ(branch_count(tree), branches);
    EXPECT_EQ(leaf_count(tree), leaves);
    expect_store_invariants(tree);
  }
}

// A pool of 120 keys over 3000 steps makes each key be set, overwritten and deleted many times.
TEST(Tree, InvariantsHoldThroughRandomWritesAndDeletes) {
  std::mt19937_64 rng(12);
  const std::vector<H256> pool = mixed_keys(rng, 120);
  Tree tree;
  std::map<H256, H256> entries;
  for (int step = 0; step < 3000; ++step) {
    const H256& key = pool[rng() % pool.size()];
    // One write in three is 0, a delete. The rest are 1 to 4.
    const std::uint64_t n = rng() % 3 == 0 ? 0 : rng() % 4 + 1;
    must_update(tree, key, n);
    entries[key] = testing::value_word(TestValue{n});
    // Full checks run at steps 0, 250, …, 2750, then once more after the loop.
    if (step % 250 == 0) {
      expect_store_invariants(tree);
      EXPECT_EQ(tree.root(), reference_root(entries));
    }
  }
  expect_store_invariants(tree);
  EXPECT_EQ(tree.root(), reference_root(entries));
}

TEST(Tree, DeepCopiesAreIndependentBothWays) {
  std::mt19937_64 rng(13);
  const std::vector<H256> keys = mixed_keys(rng, 50);
  Tree original;
  for (const H256& k : keys) must_update(original, k, 1);
  const H256 root = original.root();

  // The copy must start with the same root, then diverge only through its own writes.
  Tree copy = original.deep_copy();
  EXPECT_EQ(copy.root(), root);
  must_update(copy, keys[0], 0);
  must_update(copy, keys[1], 2);
  // Adding a new key to the copy must leave the original's root untouched.
  must_update(copy, random_word(rng), 3);
  EXPECT_EQ(original.root(), root);
  EXPECT_EQ(must_get(original, keys[0]), 1u);
  EXPECT_EQ(must_get(original, keys[1]), 1u);
  expect_store_invariants(original);

  const H256 copy_root = copy.root();
  // Emptying the original must not reach into the copy's entries.
  for (const H256& k : keys) must_update(original, k, 0);
  EXPECT_EQ(copy.root(), copy_root);
  EXPECT_EQ(must_get(copy, keys[1]), 2u);
  EXPECT_EQ(must_get(copy, keys[2]), 1u);
  expect_store_invariants(copy);
}

// Enough keys that the copied store spans several arena chunks.
TEST(Tree, DeepCopyOfALargeStoreKeepsEveryKey) {
  std::mt19937_64 rng(14);
  const std::vector<H256> keys = mixed_keys(rng, 3000);
  Tree original;
  std::map<H256, H256> entries;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // The values are unique (i + 1), so reading the wrong key's entry would show.
    must_update(original, keys[i], i + 1);
    entries[keys[i]] = testing::value_word(TestValue{i + 1});
  }
  Tree copy = original.deep_copy();
  // Emptying the original after the copy leaves the copy alone to answer every read.
  for (const H256& k : keys) must_update(original, k, 0);
  EXPECT_TRUE(original.root().is_zero());
  EXPECT_EQ(copy.root(), reference_root(entries));
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(must_get(copy, keys[i]), i + 1);
  expect_store_invariants(copy);
}

// Copies of copies share their slots and values, copy-on-write. Trees made
// from one another, written one key or a batch at a time, and dropped in
// any order, each end where their own writes lead: enough writes that
// their changes outgrow the overlays, and that some outlive every tree
// they shared with.
TEST(Tree, CopiesOfCopiesKeepOnlyTheirOwnWrites) {
  std::mt19937_64 rng(15);
  const std::vector<H256> pool = mixed_keys(rng, 2000);
  struct Member {
    Tree tree;
    std::map<H256, H256> entries;
  };
  // The family starts as one tree holding every second pool key.
  std::vector<Member> family(1);
  for (std::size_t i = 0; i < pool.size(); i += 2) {
    must_update(family[0].tree, pool[i], i + 1);
    family[0].entries[pool[i]] = testing::value_word(TestValue{i + 1});
  }
  // op picks the action. Below 4 copies a member if there are fewer than four, below 7 drops one
  // if more than one remain, below 12 writes a batch of 40, and anything else does a single write.
  // When a size guard fails, the op falls through to the next test; for example, op 5 with one
  // member becomes a batch.
  for (int step = 0; step < 4000; ++step) {
    Member& member = family[rng() % family.size()];
    const std::uint64_t op = rng() % 100;
    if (op < 4 && family.size() < 4) {
      // The copy takes a copy of the member's entries map too, so each tree's expected contents
      // are tracked apart.
      family.push_back({member.tree.deep_copy(), member.entries});
    } else if (op < 7 && family.size() > 1) {
      // The dropped tree may be the member just picked or any other.
      family.erase(family.begin() + std::ptrdiff_t(rng() % family.size()));
    } else if (op < 12) {
      std::vector<std::pair<H256, TestValue>> batch;
      for (int w = 0; w < 40; ++w) {
        const H256& key = pool[rng() % pool.size()];
        // A batch may name a key twice. The entries map keeps its last value, so the test requires
        // apply_batch to let the later write win.
        const std::uint64_t n = rng() % 4 == 0 ? 0 : rng() % 1000 + 1;
        batch.emplace_back(key, TestValue{n});
        member.entries[key] = testing::value_word(TestValue{n});
      }
      ASSERT_TRUE(member.tree.apply_batch(std::move(batch)).has_value());
    } else {
      const H256& key = pool[rng() % pool.size()];
      const std::uint64_t n = rng() % 4 == 0 ? 0 : rng() % 1000 + 1;
      must_update(member.tree, key, n);
      member.entries[key] = testing::value_word(TestValue{n});
    }
    // Every 200 steps, every surviving member is compared with its own reference root.
    if (step % 200 == 0)
      for (const Member& m : family) ASSERT_EQ(m.tree.root(), reference_root(m.entries)) << step;
  }
  for (const Member& m : family) {
    EXPECT_EQ(m.tree.root(), reference_root(m.entries));
    expect_store_invariants(m.tree);
  }
}

// Builds a three-key tree and returns it with the words the tests break.
struct Broken {
  Tree tree;
  H256 key;
  H256 leaf_word;
};
// Keys {1,9} and {2,9} share bit 9 and form a Pair apart from key {200}. All three values are
// non-zero.
Broken three_keys() {
  Broken b;
  b.key = word_with_bits({1, 9});
  must_update(b.tree, b.key, 4);
  must_update(b.tree, word_with_bits({2, 9}), 5);
  must_update(b.tree, word_with_bits({200}), 6);
  // leaf_word is the hash of b.key's leaf. The tests use it as the store key both for that leaf
  // and for the Single branch above it.
  b.leaf_word = ref_leaf(b.key, testing::value_word(TestValue{4}));
  return b;
}

TEST(Tree, InconsistentStoreReportsMissingEntriesAndKeepsRoot) {
  {
    Broken b = three_keys();
    const H256 root = b.tree.root();
    // Only the leaf entry is removed, so the read gets through every branch and then reports the
    // missing leaf by its hash.
    ASSERT_TRUE(remove_leaf(b.tree.store(), b.leaf_word));
    const TreeResult<TestValue> got = b.tree.get(b.key);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().message(), "Corrupted store, missing leaf " + debug_form(b.leaf_word));
    // A failed read leaves the root as it was.
    EXPECT_EQ(b.tree.root(), root);
  }
  {
    Broken b = three_keys();
    const H256 root = b.tree.root();
    // This time the Single branch keyed by the same word is removed, so both the read and the
    // write fail on the branch lookup.
    ASSERT_TRUE(remove_branch(b.tree.store(), b.leaf_word));
    const TreeResult<TestValue> got = b.tree.get(b.key);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), TreeError::missing_branch(b.leaf_word));
    const TreeResult<H256> written = b.tree.update(b.key, TestValue{7});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message(),
              "Corrupted store, missing branch " + debug_form(b.leaf_word));
    EXPECT_EQ(b.tree.root(), root);
  }
  {
    Broken b = three_keys();
    const H256 root = b.tree.root();
    // Without the root branch, even a write of a new key fails at the first step, and the root is
    // kept.
    ASSERT_TRUE(remove_branch(b.tree.store(), root));
    const TreeResult<H256> written = b.tree.update(word_with_bits({7}), TestValue{1});
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), TreeError::missing_branch(root));
    EXPECT_EQ(b.tree.root(), root);
  }
}

TEST(Tree, RemovedInnerBranchIsReportedUntilRestored) {
  Broken b = three_keys();
  // The root's child towards b.key is a Pair (the keys with bit 9 set).
  const BranchNode root_branch = *get_branch(b.tree.store(), b.tree.root()).value();
  // The root branch is a fork, so node_at at its own fork height yields the Children of the two
  // sides.
  const Children top = std::get<Children>(root_branch.node_at(root_branch.fork_height));
  // b.key's bit at that height picks the side: a set bit goes right.
  const H256 inner = b.key.get_bit(root_branch.fork_height) ? top.right : top.left;
  const BranchNode removed = *get_branch(b.tree.store(), inner).value();
  ASSERT_TRUE(std::holds_alternative<Pair>(removed.node_type));

  ASSERT_TRUE(remove_branch(b.tree.store(), inner));
  const TreeResult<TestValue> got = b.tree.get(b.key);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), TreeError::missing_branch(inner));
  EXPECT_EQ(must_get(b.tree, word_with_bits({200})), 6u);  // off the broken path

  // Putting the same node back under the same word makes the tree whole again.
  ASSERT_TRUE(insert_branch(b.tree.store(), inner, removed));
  EXPECT_EQ(must_get(b.tree, b.key), 4u);
  expect_store_invariants(b.tree);
}

// A Pair whose children are itself makes a write loop; it must end in the
// internal failure, never run past its per-height buffers. The failure
// poisons the store's lock, so later calls report an error.
TEST(Tree, LoopingPairIsAnInternalFailure) {
  Broken b = three_keys();
  const H256 root = b.tree.root();
  BranchNode looped = *get_branch(b.tree.store(), root).value();
  looped.node_type = Pair{root, root};
  ASSERT_TRUE(insert_branch(b.tree.store(), root, looped));
  // The loop surfaces as an InternalError thrown from update, not as an error result.
  EXPECT_THROW((void)b.tree.update(b.key, TestValue{7}), InternalError);
  EXPECT_FALSE(b.tree.get(b.key));
  // The root is kept even after the thrown failure.
  EXPECT_EQ(b.tree.root(), root);
}

TEST(Tree, WriteNeedsOnlyTheEntriesOnItsPath) {
  Broken b = three_keys();
  // The Single of b.key sits below the Pair of the keys with bit 9 set; a
  // key that leaves that Pair above its fork never reaches it.
  ASSERT_TRUE(remove_branch(b.tree.store(), b.leaf_word));
  // Key {5,9} shares bit 9 with the Pair's keys but also sets bit 5, which neither of them sets.
  const H256 key = word_with_bits({5, 9});
  must_update(b.tree, key, 7);
  std::map<H256, H256> entries;
  entries[b.key] = testing::value_word(TestValue{4});
  entries[word_with_bits({2, 9})] = testing::value_word(TestValue{5});
  entries[word_with_bits({200})] = testing::value_word(TestValue{6});
  entries[key] = testing::value_word(TestValue{7});
  // The root still counts b.key's entry, even though its Single branch is gone from the store.
  EXPECT_EQ(b.tree.root(), reference_root(entries));
  EXPECT_EQ(must_get(b.tree, key), 7u);
  // A key elsewhere under the same Pair still reads correctly.
  EXPECT_EQ(must_get(b.tree, word_with_bits({2, 9})), 5u);
}

}  // namespace
}  // namespace zol::smt

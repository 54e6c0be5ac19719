// Test support for the sparse Merkle tree: a small value type, key
// generators, an independent reference root computed from the definition of
// the full 256-level tree, and a checker for the node-store invariants.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/h256.h"
#include "base/keccak.h"
#include "smt/random_word.h"
#include "smt/tree.h"

namespace zol::smt::testing {

// TestValue: 0 is the empty value; any other number hashes to a non-zero word.
struct TestValue {
  std::uint64_t n = 0;
  friend bool operator==(const TestValue&, const TestValue&) = default;
};

inline H256 value_word(const TestValue& v) {
  if (v.n == 0) return H256{};
  std::uint8_t raw[8];
  std::memcpy(raw, &v.n, sizeof raw);
  return H256{keccak256(raw)};
}

using Tree = SparseMerkleTree<TestValue>;

// Reference hashing, written from the definition with a 64-byte buffer
// rather than with the tree's own hash_leaf/merge.
inline H256 ref_hash64(const H256& a, const H256& b) {
  std::uint8_t buf[64];
  std::memcpy(buf, a.bytes.data(), 32);
  std::memcpy(buf + 32, b.bytes.data(), 32);
  return H256{keccak256(buf)};
}
inline H256 ref_leaf(const H256& key, const H256& v) { return v.is_zero() ? H256{} : ref_hash64(key, v); }
inline H256 ref_merge(const H256& l, const H256& r) {
  if (l.is_zero()) return r;
  if (r.is_zero()) return l;
  return ref_hash64(l, r);
}

// ref_subtree returns the word of the full-tree node at `height` (-1: the
// leaf level) covering `sorted`, whose keys all agree above `height`.
inline H256 ref_subtree(std::span<const std::pair<H256, H256>> sorted, int height) {
  if (sorted.empty()) return H256{};
  if (height < 0) {
    EXPECT_EQ(sorted.size(), 1u) << "duplicate key in reference input";
    return ref_leaf(sorted[0].first, sorted[0].second);
  }
  const auto h = std::uint8_t(height);
  const auto split = std::partition_point(sorted.begin(), sorted.end(),
                                          [h](const auto& e) { return !e.first.get_bit(h); });
  const std::size_t left = std::size_t(split - sorted.begin());
  return ref_merge(ref_subtree(sorted.first(left), height - 1),
                   ref_subtree(sorted.subspan(left), height - 1));
}

// reference_root: the root of the full tree holding `entries` (key → value
// word); zero words are absent keys.
inline H256 reference_root(const std::map<H256, H256>& entries) {
  std::vector<std::pair<H256, H256>> sorted;
  for (const auto& [k, v] : entries)
    if (!v.is_zero()) sorted.emplace_back(k, v);
  return ref_subtree(sorted, 255);
}

inline H256 word_with_bits(std::initializer_list<int> bits) {
  H256 w;
  for (int b : bits) w.set_bit(std::uint8_t(b));
  return w;
}

// mixed_keys returns `count` distinct keys: random ones, keys sharing the
// top 240+ bits with another key, and pairs differing only in bit 0.
inline std::vector<H256> mixed_keys(std::mt19937_64& rng, std::size_t count) {
  std::set<H256> keys;
  while (keys.size() < count) {
    const H256 base = random_word(rng);
    keys.insert(base);
    switch (rng() % 3) {
      case 0: {  // differs only in bit 0
        H256 k = base;
        k.bytes[0] ^= 1;
        keys.insert(k);
        break;
      }
      case 1: {  // shares every bit above a random low bit
        H256 k = base;
        const auto bit = std::uint8_t(rng() % 16);
        k.bytes[bit / 8] ^= std::uint8_t(1u << (bit % 8));
        keys.insert(k);
        break;
      }
      default: break;
    }
  }
  std::vector<H256> out(keys.begin(), keys.end());
  std::shuffle(out.begin(), out.end(), rng);
  out.resize(count);
  return out;
}

// StoreEntries: everything a caller can observe of a tree: its root and
// every store entry by word, a leaf as its key and what the test keeps of
// its value.
template <class Kept>
struct StoreEntries {
  H256 root;
  std::map<H256, BranchNode> branches;
  std::map<H256, std::pair<H256, Kept>> leaves;  // word -> (key, kept of the value)
  friend bool operator==(const StoreEntries&, const StoreEntries&) = default;
};

// store_entries lists `tree`'s store, keeping `keep(value)` of each leaf's
// value; an unreadable store or two entries under one word fail the test.
template <class V, class Keep>
auto store_entries(const SparseMerkleTree<V>& tree, Keep keep) {
  StoreEntries<std::decay_t<std::invoke_result_t<Keep, const V&>>> out{tree.root(), {}, {}};
  const auto branches = tree.store().branch_entries();
  const auto leaves = tree.store().leaf_entries();
  if (!branches || !leaves) {
    ADD_FAILURE() << "the store cannot be read: "
                  << (!branches ? branches.error() : leaves.error()).message();
    return out;
  }
  for (const auto& [word, branch] : *branches)
    EXPECT_TRUE(out.branches.emplace(word, branch).second) << "two branch entries under a word";
  for (const auto& [word, leaf] : *leaves)
    EXPECT_TRUE(out.leaves.emplace(word, std::pair(leaf.key, keep(leaf.value))).second)
        << "two leaf entries under a word";
  return out;
}

// expect_store_invariants checks the store against the tree's root: every
// entry is reachable from the root, every Pair's word is the merge of its
// oriented children, and leaf words, Single entries and leaf entries agree.
inline void expect_store_invariants(const Tree& tree) {
  const auto branches_list = tree.store().branch_entries();
  const auto leaves_list = tree.store().leaf_entries();
  ASSERT_TRUE(branches_list && leaves_list);
  std::map<H256, BranchNode> branches(branches_list->begin(), branches_list->end());
  std::map<H256, LeafNode<TestValue>> leaves;
  for (const auto& [w, leaf] : *leaves_list) leaves.emplace(w, leaf);

  if (tree.root().is_zero()) {
    EXPECT_TRUE(branches.empty());
    EXPECT_TRUE(leaves.empty());
    return;
  }
  ASSERT_TRUE(branches.contains(tree.root()));
  std::set<H256> reached_branches, reached_leaves;
  std::vector<H256> pending{tree.root()};
  while (!pending.empty()) {
    const H256 word = pending.back();
    pending.pop_back();
    const auto it = branches.find(word);
    ASSERT_NE(it, branches.end()) << "missing child " << to_hex(word);
    ASSERT_TRUE(reached_branches.insert(word).second) << "node reached twice";
    const BranchNode& b = it->second;
    if (const Pair* pair = std::get_if<Pair>(&b.node_type)) {
      const Children c = orient(*pair, b.key, b.fork_height);
      EXPECT_EQ(word, ref_merge(c.left, c.right));
      EXPECT_FALSE(c.left.is_zero() || c.right.is_zero());
      pending.push_back(c.left);
      pending.push_back(c.right);
    } else {
      EXPECT_EQ(std::get<Single>(b.node_type).node, word);
      EXPECT_EQ(b.fork_height, 0);
      const auto leaf = leaves.find(word);
      ASSERT_NE(leaf, leaves.end());
      EXPECT_EQ(leaf->second.key, b.key);
      EXPECT_EQ(word, ref_leaf(b.key, value_word(leaf->second.value)));
      reached_leaves.insert(word);
    }
  }
  EXPECT_EQ(reached_branches.size(), branches.size()) << "unreachable branch entries";
  EXPECT_EQ(reached_leaves.size(), leaves.size()) << "unreachable leaf entries";
}

}  // namespace zol::smt::testing

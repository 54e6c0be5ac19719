// What a failed allocation leaves behind in a state tree: each allocation
// of a typed and an untyped write, an overwrite, a delete, a listing, a
// proof, a deep copy and genesis is made to fail in turn. The operation must
// end in std::bad_alloc (MemoryError in Python, never an internal error),
// the tree must keep its root and entries, and it must work afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "decimal/parse.h"
#include "state/genesis.h"
#include "state/state_tree.h"
#include "support/failing_allocator.h"
#include "support/test_values.h"

namespace zol::state {
namespace {

using test_values::amount;
using test_values::at;
using test_values::symbol;
using zol::testing::blocks_left_by_failure;
using zol::testing::for_each_allocation_failure;
using zol::testing::live_allocations;

keys::TraderKey trader_key(std::uint8_t n) {
  keys::TraderKey key;
  key.inner.bytes.fill(n);
  key.inner.bytes[0] = 0;
  return key;
}

specs::SpecsKey specs_key(std::size_t n) {
  return specs::make_specs_key(specs::SpecsKind::kSingleNamePerpetual, "S" + std::to_string(n))
      .value();
}

// Items that own heap memory (a text, a map), so that copying and encoding
// them allocates, and one that does not.
items::Specs specs_item(std::size_t n, int version) {
  return {{"(SingleNamePerpetual :name \"S" + std::to_string(n) + "\" :version " +
           std::to_string(version) + ")"}};
}
items::EpochMetadata epoch_item(std::size_t n, int version) {
  return {amount(std::to_string(n) + "." + std::to_string(version)),
          {{symbol("ETHP"), n}, {symbol("BTCP"), std::uint64_t(version)}}};
}
accounting::Trader trader_item(std::size_t n, int version) {
  accounting::Trader trader;
  trader.avail_zol_balance = amount(std::to_string(n * 10 + std::size_t(version)));
  return trader;
}

constexpr std::size_t kPerKind = 20;

// Snapshot: the root and every entry, by key word.
struct Snapshot {
  H256 root;
  std::map<H256, items::Item> leaves;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot snapshot(const StateTree& tree) {
  Snapshot out{tree.root(), {}};
  auto leaves = all_leaves(tree);
  if (!leaves) {
    ADD_FAILURE() << "the tree cannot be listed: " << std::get<TreeFailure>(leaves.error()).message();
    return out;
  }
  for (auto& [key, item] : *leaves) out.leaves.emplace(key, std::move(item));
  return out;
}

// under_pressure runs `write(tree)` with each of its allocations failing in
// turn; after every failure the tree must be as before. The run that
// completes must give the root `write(twin)` gives. Returns the failures.
template <class Write>
std::size_t under_pressure(StateTree& tree, StateTree& twin, Write&& write) {
  const Snapshot before = snapshot(tree);
  const std::size_t failures = for_each_allocation_failure(
      [&] { (void)write(tree).value(); }, [&] { EXPECT_TRUE(snapshot(tree) == before); });
  EXPECT_EQ(write(twin).value(), tree.root());
  return failures;
}

// write_all writes every item of `version` (0: deletes) through the typed
// writers and the untyped one, each under pressure.
std::size_t write_all(StateTree& tree, StateTree& twin, int version) {
  std::size_t failures = 0;
  for (std::size_t n = 0; n < kPerKind; ++n) {
    SCOPED_TRACE(n);
    failures += under_pressure(tree, twin, [&](StateTree& t) {
      return store(t, specs_key(n), version ? std::optional(specs_item(n, version)) : std::nullopt);
    });
    failures += under_pressure(tree, twin, [&](StateTree& t) {
      return store(t, keys::EpochMetadataKey{n},
                   version ? std::optional(epoch_item(n, version)) : std::nullopt);
    });
    failures += under_pressure(tree, twin, [&](StateTree& t) {
      std::optional<items::Item> item;
      if (version) item = items::as_item(trader_item(n, version));
      return store_item_by_key(t, keys::encode_key(trader_key(std::uint8_t(n + 1))), item);
    });
  }
  return failures;
}

TEST(StateTreeAllocationFailure, WritesOverwritesAndDeletesLeaveTheTreeAsItWas) {
  StateTree tree, twin;
  EXPECT_GT(write_all(tree, twin, 1), 3 * kPerKind);
  EXPECT_EQ(snapshot(tree).leaves.size(), 3 * kPerKind);
  EXPECT_GT(write_all(tree, twin, 2), 3 * kPerKind);
  EXPECT_TRUE(snapshot(tree) == snapshot(twin));
  write_all(tree, twin, 0);
  EXPECT_TRUE(tree.root().is_zero());
}

// keyed_items returns every item of `version` (0: deletes) as untyped pairs.
std::vector<KeyedItem> keyed_items(int version) {
  std::vector<KeyedItem> out;
  for (std::size_t n = 0; n < kPerKind; ++n) {
    const auto item = [&](auto record) {
      return version ? std::optional(items::as_item(std::move(record))) : std::nullopt;
    };
    out.emplace_back(specs::encode_key(specs_key(n)), item(specs_item(n, version)));
    out.emplace_back(keys::encode_key(keys::EpochMetadataKey{n}), item(epoch_item(n, version)));
    out.emplace_back(keys::encode_key(trader_key(std::uint8_t(n + 1))),
                     item(trader_item(n, version)));
  }
  return out;
}

// A batch and a bulk build are all or nothing under memory pressure too.
TEST(StateTreeAllocationFailure, BatchesAndBulkBuildsLeaveNothingBehind) {
  StateTree tree, twin;
  for (const int version : {1, 2, 0}) {
    SCOPED_TRACE(version);
    EXPECT_GT(under_pressure(tree, twin,
                             [&](StateTree& t) { return store_items(t, keyed_items(version)); }),
              0u);
    EXPECT_TRUE(snapshot(tree) == snapshot(twin));
  }
  EXPECT_TRUE(tree.root().is_zero());

  std::size_t leaked = 0;
  const std::size_t failures = for_each_allocation_failure(
      [&] { blocks_left_by_failure(leaked, [&] { (void)from_leaves(keyed_items(1)).value(); }); },
      [&] { EXPECT_EQ(leaked, 0u); });
  EXPECT_GT(failures, 3 * kPerKind);
  const std::vector<KeyedItem> items = keyed_items(1);
  std::vector<H256> words;
  std::vector<const items::Item*> places;
  for (const auto& [key, item] : items) {
    words.push_back(key);
    places.push_back(&*item);
  }
  const std::size_t copy_failures = for_each_allocation_failure(
      [&] {
        blocks_left_by_failure(
            leaked, [&] { (void)from_leaves(check_leaves(words, places).value()).value(); });
      },
      [&] { EXPECT_EQ(leaked, 0u); });
  EXPECT_GT(copy_failures, 3 * kPerKind);
  StateTree built = from_leaves(keyed_items(1)).value();
  ASSERT_TRUE(store_items(tree, keyed_items(1)).has_value());
  EXPECT_TRUE(snapshot(built) == snapshot(tree));
}

StateTree filled_tree() {
  StateTree tree;
  for (std::size_t n = 0; n < kPerKind; ++n) {
    (void)store(tree, specs_key(n), specs_item(n, 1)).value();
    (void)store(tree, keys::EpochMetadataKey{n}, epoch_item(n, 1)).value();
    (void)store(tree, trader_key(std::uint8_t(n + 1)), trader_item(n, 1)).value();
  }
  return tree;
}

// read_under_pressure runs `read(tree)` with each of its allocations failing
// in turn, checks the tree after each failure, and returns what the
// complete run read.
template <class Read>
auto read_under_pressure(const StateTree& tree, Read&& read) {
  const Snapshot before = snapshot(tree);
  std::remove_cvref_t<decltype(read(tree).value())> got{};
  const std::size_t failures = for_each_allocation_failure(
      [&] { got = read(tree).value(); }, [&] { EXPECT_TRUE(snapshot(tree) == before); });
  EXPECT_GT(failures, 0u);
  return got;
}

TEST(StateTreeAllocationFailure, ListingsAndProofsLeaveTheTreeAsItWas) {
  StateTree tree = filled_tree();
  const auto specs_listed =
      read_under_pressure(tree, [](const StateTree& t) { return list<specs::SpecsKey>(t); });
  EXPECT_EQ(specs_listed.size(), kPerKind);
  const auto traders =
      read_under_pressure(tree, [](const StateTree& t) { return list<keys::TraderKey>(t); });
  EXPECT_EQ(traders.size(), kPerKind);
  const auto leaves = read_under_pressure(tree, [](const StateTree& t) { return all_leaves(t); });
  EXPECT_EQ(leaves.size(), 3 * kPerKind);

  std::vector<H256> keys;
  for (std::size_t n = 0; n < kPerKind; n += 3) keys.push_back(specs::encode_key(specs_key(n)));
  keys.push_back(keys::encode_key(trader_key(200)));  // absent
  const smt::CompiledMerkleProof expected = merkle_proof(tree, keys).value();
  const auto proof = read_under_pressure(
      tree, [&](const StateTree& t) { return merkle_proof(t, keys); });
  EXPECT_EQ(proof, expected);

  // Enough keys that the values are read on a second core meanwhile.
  std::vector<H256> many;
  for (const auto& leaf : leaves) many.push_back(leaf.first);
  for (std::uint8_t n = 100; n < 200; ++n) many.push_back(keys::encode_key(trader_key(n)));
  const smt::CompiledMerkleProof expected_many = merkle_proof(tree, many).value();
  EXPECT_EQ(read_under_pressure(tree, [&](const StateTree& t) { return merkle_proof(t, many); }),
            expected_many);
}

TEST(StateTreeAllocationFailure, DeepCopyLeavesNothingBehind) {
  const StateTree tree = filled_tree();
  const Snapshot before = snapshot(tree);
  std::size_t leaked = 0;
  const std::size_t failures = for_each_allocation_failure(
      [&] { blocks_left_by_failure(leaked, [&] { (void)tree.deep_copy(); }); },
      [&] {
        EXPECT_EQ(leaked, 0u);
        EXPECT_TRUE(snapshot(tree) == before);
      });
  // The copy shares the items: a few lists, not an allocation per item.
  EXPECT_LT(failures, 2 * kPerKind);
  StateTree copy = tree.deep_copy();
  EXPECT_TRUE(snapshot(copy) == before);
  (void)store(copy, specs_key(0), std::nullopt).value();
  EXPECT_TRUE(snapshot(tree) == before);
}

// A genesis that runs out of memory drops the tree it was building.
TEST(StateTreeAllocationFailure, GenesisLeavesNothingBehind) {
  accounting::Balance fund;
  primitives::TokenAddress usdc;
  usdc.bytes.fill(0x11);
  (void)fund.insert(usdc, amount("1000.25"));
  const std::vector<GenesisSpecs> specs = {
      {specs::make_specs_key(specs::SpecsKind::kSingleNamePerpetual, "ETHP").value(),
       "(SingleNamePerpetual :name \"ETHP\")"},
      {specs::make_specs_key(specs::SpecsKind::kQuarterlyExpiryFuture, "ETHF{}").value(),
       "(QuarterlyExpiryFuture)"}};
  const auto genesis = [&] { return from_genesis(fund, amount("7.5"), specs, at(2025, 1, 15)); };
  // The first run also builds what the process keeps once built.
  const H256 expected = genesis().value().root();

  std::size_t leaked = 0;
  H256 root;
  const std::size_t failures = for_each_allocation_failure(
      [&] {
        const std::size_t blocks = live_allocations();
        try {
          root = genesis().value().root();
        } catch (...) {
          leaked = live_allocations() - blocks;
          throw;
        }
      },
      [&] { EXPECT_EQ(leaked, 0u); });
  EXPECT_GT(failures, 10u);
  EXPECT_EQ(root, expected);
}

}  // namespace
}  // namespace zol::state

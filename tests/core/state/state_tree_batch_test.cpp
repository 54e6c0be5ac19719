// from_leaves and store_items against store_item_by_key of the same pairs
// one by one: the same root and store entries, the same check of every
// pair (and its error) made before anything changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "decimal/parse.h"
#include "smt/store_test_access.h"
#include "state/state_tree.h"
#include "support/test_values.h"

namespace zol::state {
namespace {

using test_values::trader_address;
using items::Item;

// amount_and_a_half(n): the amount n.5.
decimal::UnscaledI128 amount_and_a_half(std::uint64_t n) {
  return decimal::UnscaledI128::record(decimal::parse_decimal(std::to_string(n) + ".5").value());
}

H256 trader_word(std::uint8_t n) { return keys::encode_key(keys::TraderKey{trader_address(n)}); }
H256 stats_word(std::uint8_t n) { return keys::encode_key(keys::StatsKey{trader_address(n)}); }

Item trader(std::uint64_t n) {
  accounting::Trader t;
  t.avail_zol_balance = amount_and_a_half(n);
  return items::as_item(t);
}
Item stats(std::uint64_t n) {
  return items::as_item(items::Stats{amount_and_a_half(n), amount_and_a_half(1)});
}

// Entries: the root and every store entry, by word.
struct Entries {
  H256 root;
  std::map<H256, smt::BranchNode> branches;
  std::map<H256, std::pair<H256, Item>> leaves;
  friend bool operator==(const Entries&, const Entries&) = default;
};

Entries entries_of(const StateTree& tree) {
  Entries out{tree.root(), {}, {}};
  for (const auto& [word, branch] : tree.store().branch_entries().value())
    out.branches.emplace(word, branch);
  for (const auto& [word, leaf] : tree.store().leaf_entries().value())
    out.leaves.emplace(word, std::pair(leaf.key, leaf.value));
  return out;
}

// from_copies builds through check_leaves, each item referred to where it
// lies in `items` and copied once.
Result<StateTree> from_copies(const std::vector<KeyedItem>& items) {
  std::vector<H256> words;
  std::vector<const Item*> places;
  for (const auto& [key, item] : items) {
    words.push_back(key);
    places.push_back(item ? &*item : nullptr);
  }
  Result<CheckedLeaves> checked = check_leaves(std::move(words), places);
  if (!checked) return std::unexpected(std::move(checked.error()));
  return from_leaves(std::move(*checked));
}

void store_one_by_one(StateTree& tree, const std::vector<KeyedItem>& items) {
  for (const auto& [key, item] : items) ASSERT_TRUE(store_item_by_key(tree, key, item).has_value());
}

// random_items draws traders and stats under a few dozen keys (so that
// keys repeat), a fifth of the pairs deletions.
std::vector<KeyedItem> random_items(std::mt19937_64& rng, std::size_t count) {
  std::vector<KeyedItem> out;
  for (std::size_t i = 0; i < count; ++i) {
    const auto n = std::uint8_t(rng() % 40 + 1);
    const bool is_trader = rng() % 2 == 0;
    const H256 key = is_trader ? trader_word(n) : stats_word(n);
    if (rng() % 5 == 0) {
      out.emplace_back(key, std::nullopt);
    } else {
      out.emplace_back(key, is_trader ? trader(rng() % 4) : stats(rng() % 4));
    }
  }
  return out;
}

TEST(StateTreeBatch, MatchesStoreItemByKeyOneByOne) {
  std::mt19937_64 rng(2026);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const std::vector<KeyedItem> before = random_items(rng, 30);
    const std::vector<KeyedItem> batch = random_items(rng, 60);

    StateTree single;
    store_one_by_one(single, before);
    StateTree built = from_leaves(before).value();
    EXPECT_TRUE(entries_of(built) == entries_of(single));
    EXPECT_TRUE(entries_of(from_copies(before).value()) == entries_of(single));

    store_one_by_one(single, batch);
    EXPECT_EQ(store_items(built, batch).value(), single.root());
    EXPECT_TRUE(entries_of(built) == entries_of(single));
  }
}

// A pair whose item does not fit its key fails the whole call, wherever it
// stands, with store_item_by_key's error; nothing is built or changed.
TEST(StateTreeBatch, EveryPairIsCheckedBeforeAnyChange) {
  const KeyedItem misfit{stats_word(3), trader(3)};
  const std::vector<KeyedItem> good = {
      {trader_word(1), trader(1)}, {stats_word(2), stats(2)}, {trader_word(2), std::nullopt}};
  StateTree probe;
  const StateResult<H256> single = store_item_by_key(probe, misfit.first, misfit.second);
  ASSERT_FALSE(single.has_value());

  for (std::size_t at = 0; at <= good.size(); ++at) {
    SCOPED_TRACE(at);
    std::vector<KeyedItem> batch = good;
    batch.insert(batch.begin() + std::ptrdiff_t(at), misfit);

    for (const Result<StateTree>& built : {from_leaves(batch), from_copies(batch)}) {
      ASSERT_FALSE(built.has_value());
      EXPECT_EQ(built.error().message(), "key and item discriminant mismatch");
    }

    StateTree tree;
    store_one_by_one(tree, {{trader_word(9), trader(9)}, {stats_word(1), stats(1)}});
    const Entries unchanged = entries_of(tree);
    const StateResult<H256> stored = store_items(tree, batch);
    ASSERT_FALSE(stored.has_value());
    EXPECT_EQ(stored.error(), single.error());
    EXPECT_TRUE(entries_of(tree) == unchanged);
  }
}

// Large batches copy their items on two cores, each item checked where it
// is copied: a misfit in either half fails the build, and the copies build
// what the moved items build.
TEST(StateTreeBatch, LargeBuildsFromCopiesCheckBothHalves) {
  std::vector<KeyedItem> batch;
  for (std::uint32_t i = 0; i < 40'000; ++i) {
    primitives::TraderAddress address = trader_address(0);
    address.bytes[1] = std::uint8_t(i >> 8);
    address.bytes[2] = std::uint8_t(i);
    const H256 key = keys::encode_key(keys::TraderKey{address});
    batch.emplace_back(key, i % 7 == 0 ? std::nullopt : std::optional(trader(i % 5)));
  }
  EXPECT_TRUE(entries_of(from_copies(batch).value()) == entries_of(from_leaves(batch).value()));
  for (const std::size_t at : {std::size_t{5}, std::size_t{39'000}}) {
    SCOPED_TRACE(at);
    std::vector<KeyedItem> spoiled = batch;
    spoiled[at].second = stats(1);
    const Result<StateTree> built = from_copies(spoiled);
    ASSERT_FALSE(built.has_value());
    EXPECT_EQ(built.error().message(), "key and item discriminant mismatch");
  }
}

// A store failure reaches the caller as a failed update, as a single write's.
TEST(StateTreeBatch, StoreFailureIsAnUpdateError) {
  StateTree tree;
  store_one_by_one(tree, {{trader_word(1), trader(1)}, {trader_word(2), trader(2)}});
  ASSERT_TRUE(smt::testing::remove_branch(tree.store(), tree.root()).has_value());
  const Entries unchanged = entries_of(tree);

  StateTree copy = tree.deep_copy();
  const StateResult<H256> single = store_item_by_key(copy, trader_word(3), trader(3));
  ASSERT_FALSE(single.has_value());
  const StateResult<H256> stored =
      store_items(tree, {{trader_word(3), trader(3)}, {stats_word(1), stats(1)}});
  ASSERT_FALSE(stored.has_value());
  EXPECT_EQ(stored.error(), single.error());
  EXPECT_TRUE(std::holds_alternative<TreeFailure>(stored.error()));
  EXPECT_TRUE(entries_of(tree) == unchanged);
}

}  // namespace
}  // namespace zol::state

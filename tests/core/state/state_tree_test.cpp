/*
 * Tests the state tree through its typed store, get and list calls and its untyped
 * store_item_by_key, all_leaves, list_for_symbol and merkle_proof, including their error messages.
 * Roots are checked against model_root, which computes the root from smt::testing::reference_root
 * over each item's leaf value and never uses the tree under test. A random run compares every step
 * with a map model. run_proof replays a compiled proof program on a stack to show that proofs
 * reproduce the root. Corruption tests remove a branch through the store test access and check the
 * prefix each failing step adds.
 */
#include "state/state_tree.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/internal_error.h"
#include "base/keccak.h"
#include "decimal/parse.h"
#include "smt/smt_test_support.h"
#include "smt/store_test_access.h"
#include "support/test_values.h"

namespace zol::state {
namespace {

using test_values::amount;
using test_values::symbol;
using test_values::trader_address;
using items::Item;
using keys::PositionKey;
using keys::PriceKey;
using keys::StatsKey;
using keys::TraderKey;
using primitives::ProductSymbol;
using primitives::TraderAddress;

// The balance n.5 and the parity-based fee flag make items for different n differ, so an overwrite
// changes the leaf.
accounting::Trader make_trader(std::uint64_t n) {
  accounting::Trader t;
  t.avail_zol_balance = amount(std::to_string(n) + ".5");
  t.pay_fees_in_zol = n % 2 == 1;
  return t;
}

items::Stats make_stats(std::uint64_t n) { return {amount(std::to_string(n)), amount("0.25")}; }

accounting::Position make_position(std::uint64_t n) {
  accounting::Position p;
  p.side = accounting::PositionSide::kLong;
  p.balance = amount(std::to_string(n));
  p.avg_entry_price = amount("100");
  return p;
}

accounting::Price make_price(std::uint64_t n) {
  accounting::Price p;
  p.index_price = amount(std::to_string(n));
  p.ordinal = n;
  return p;
}

// The trader byte fills both the address and the strategy hash, so each trader and symbol pair
// gives one position key.
keys::StrategyIdHash hash_of(std::uint8_t fill) {
  keys::StrategyIdHash h;
  h.bytes.fill(fill);
  return h;
}

PositionKey position_key(std::uint8_t trader, std::string_view sym) {
  return {trader_address(trader), hash_of(trader), symbol(sym)};
}

// The hash is filled with n, so distinct n with the same symbol give distinct price keys.
PriceKey price_key(std::uint8_t n, std::string_view sym) {
  primitives::Bytes25 hash;
  hash.bytes.fill(n);
  return {symbol(sym), hash};
}

// The root of the full tree over `items` (key word -> item), from the tree
// definition with the leaf value of each item.
H256 model_root(const std::map<H256, Item>& items) {
  // The model maps key words to leaf values only; reference_root then hashes them by the tree
  // definition.
  std::map<H256, H256> words;
  for (const auto& [key, item] : items) words.emplace(key, items::leaf_value(item));
  return smt::testing::reference_root(words);
}

// Gives the message of whichever alternative the error holds; anything other than Error is read as
// a TreeFailure.
std::string error_text(const StateError& error) {
  if (const auto* e = std::get_if<Error>(&error)) return e->message();
  return std::get<TreeFailure>(error).message();
}

TEST(StateTree, EmptyTreeHasNothing) {
  StateTree tree;
  EXPECT_TRUE(tree.root().is_zero());
  EXPECT_EQ(get(tree, TraderKey{trader_address(1)}).value(), std::nullopt);
  EXPECT_TRUE(list<TraderKey>(tree).value().empty());
  EXPECT_TRUE(all_leaves(tree).value().empty());
}

// Each put checks that the returned root equals tree.root(), equals the model root, and that the
// item reads back unchanged.
TEST(StateTree, TypedWritesAndReadsMatchTheModelRoot) {
  StateTree tree;
  std::map<H256, Item> model;
  const auto put = [&](const auto& key, auto record) {
    const H256 word = keys::encode_key(key);
    model[word] = items::as_item(record);
    const H256 root = store(tree, key, record).value();
    EXPECT_EQ(root, tree.root());
    EXPECT_EQ(root, model_root(model));
    EXPECT_EQ(get(tree, key).value(), std::optional(record));
  };
  put(TraderKey{trader_address(1)}, make_trader(1));
  put(StatsKey{trader_address(1)}, make_stats(2));
  put(position_key(3, "ETHP"), make_position(3));
  put(price_key(4, "BTCP"), make_price(4));
  put(keys::InsuranceFundKey{}, accounting::InsuranceFund{});
  put(keys::EpochMetadataKey{7}, items::EpochMetadata{amount("9"), {{symbol("ETHP"), 3}}});
  put(keys::SignerKey{{trader_address(5)}}, items::Signer{});
  // Rewriting a key replaces its item; deleting it takes it out of the root.
  put(TraderKey{trader_address(1)}, make_trader(8));
  model.erase(keys::encode_key(StatsKey{trader_address(1)}));
  // Storing nullopt deletes the key; the root must match the model without the stats entry.
  EXPECT_EQ(store(tree, StatsKey{trader_address(1)}, std::nullopt).value(), model_root(model));
  EXPECT_EQ(get(tree, StatsKey{trader_address(1)}).value(), std::nullopt);
}

// A random run of writes and deletes over four kinds, each step checked
// against a model: the root from the tree definition, and every listing.
TEST(StateTree, RandomWritesAgreeWithAModel) {
  // A fixed seed makes the 300 steps reproducible.
  std::mt19937_64 rng(20261213);
  StateTree tree;
  std::map<H256, Item> model;
  for (int step = 0; step < 300; ++step) {
    // Keeping n in 1..12 makes keys repeat, so writes, overwrites and deletes of existing keys all
    // occur; about one step in four is a delete.
    const auto n = std::uint8_t(rng() % 12 + 1);
    const bool erase = rng() % 4 == 0;
    switch (rng() % 4) {
      case 0: {
        const TraderKey key{trader_address(n)};
        std::optional<accounting::Trader> v;
        if (!erase) v = make_trader(rng() % 50);
        ASSERT_TRUE(store(tree, key, v).has_value());
        if (v) model[keys::encode_key(key)] = items::as_item(*v);
        else model.erase(keys::encode_key(key));
        break;
      }
      case 1: {
        const StatsKey key{trader_address(n)};
        std::optional<items::Stats> v;
        if (!erase) v = make_stats(rng() % 50);
        ASSERT_TRUE(store(tree, key, v).has_value());
        if (v) model[keys::encode_key(key)] = items::as_item(*v);
        else model.erase(keys::encode_key(key));
        break;
      }
      case 2: {
        // The symbol depends only on n, so each n always uses the same position key.
        const PositionKey key = position_key(n, n % 2 ? "ETHP" : "BTCP");
        std::optional<accounting::Position> v;
        if (!erase) v = make_position(rng() % 50 + 1);
        ASSERT_TRUE(store(tree, key, v).has_value());
        if (v) model[keys::encode_key(key)] = items::as_item(*v);
        else model.erase(keys::encode_key(key));
        break;
      }
      default: {
        // ETHP unless n is a multiple of 3, for example n = 3, 6, 9 or 12 gives BTCP.
        const PriceKey key = price_key(n, n % 3 ? "ETHP" : "BTCP");
        std::optional<accounting::Price> v;
        if (!erase) v = make_price(rng() % 50);
        ASSERT_TRUE(store(tree, key, v).has_value());
        if (v) model[keys::encode_key(key)] = items::as_item(*v);
        else model.erase(keys::encode_key(key));
        break;
      }
    }
    // After every step the root, the full listing, all positions and the ETHP positions are each
    // compared with the model.
    ASSERT_EQ(tree.root(), model_root(model)) << "step " << step;
    std::map<H256, Item> listed;
    const auto leaves = all_leaves(tree).value();
    for (const auto& [key, item] : leaves) listed.emplace(key, item);
    ASSERT_EQ(listed, model) << "step " << step;
    std::set<H256> positions;
    const auto all_positions = list<PositionKey>(tree).value();
    for (const auto& [key, position] : all_positions) {
      ASSERT_EQ(model.at(keys::encode_key(key)), items::as_item(position));
      positions.insert(keys::encode_key(key));
    }
    std::set<H256> eth_positions;
    const auto eth = list_for_symbol<PositionKey>(tree, symbol("ETHP")).value();
    for (const auto& [key, position] : eth) {
      ASSERT_EQ(key.symbol, symbol("ETHP"));
      eth_positions.insert(keys::encode_key(key));
    }
    // The expected sets are derived from the model by item kind, decoding each key word to read
    // its symbol.
    std::set<H256> expected_positions, expected_eth;
    for (const auto& [word, item] : model) {
      if (items::item_kind(item) != items::ItemKind::kPosition) continue;
      expected_positions.insert(word);
      if (keys::decode_key<PositionKey>(word)->symbol == symbol("ETHP")) expected_eth.insert(word);
    }
    ASSERT_EQ(positions, expected_positions);
    ASSERT_EQ(eth_positions, expected_eth);
  }
}

// An item of another kind under a typed key can only be put there by
// writing the tree directly; the typed read names the kind it expected.
TEST(StateTree, TypedReadOfAnotherKindFails) {
  StateTree tree;
  const TraderKey trader{trader_address(1)};
  const StatsKey stats{trader_address(1)};
  // tree.update writes raw items and skips the kind check, which is the only way a mismatched item
  // gets under a typed key.
  ASSERT_TRUE(tree.update(keys::encode_key(trader), items::as_item(make_stats(1))).has_value());
  ASSERT_TRUE(tree.update(keys::encode_key(stats), items::as_item(make_trader(1))).has_value());
  struct Case {
    std::string expected;
    StateError error;
  };
  const Case cases[] = {
      {"invalid Trader item", get(tree, trader).error()},
      {"invalid Stats item", get(tree, stats).error()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    ASSERT_TRUE(std::holds_alternative<Error>(c.error));
    EXPECT_EQ(error_text(c.error), c.expected);
  }
  // The message names the item kind as it is spelled in ItemKind.
  EXPECT_EQ(invalid_item_message(items::ItemKind::kInsuranceFundContribution),
            "invalid InsuranceFundContribution item");
  EXPECT_EQ(invalid_item_message(items::ItemKind::kEpochMetadata), "invalid EpochMetadata item");
}

// The untyped write compares only the key's discriminant with the item's kind.
TEST(StateTree, UntypedWriteChecksTheDiscriminantOnly) {
  StateTree typed, untyped;
  const TraderKey key{trader_address(3)};
  const H256 root = store(typed, key, make_trader(3)).value();
  EXPECT_EQ(store_item_by_key(untyped, keys::encode_key(key), items::as_item(make_trader(3))).value(),
            root);

  const StateResult<H256> mismatch = store_item_by_key(
      untyped, keys::encode_key(StatsKey{trader_address(3)}), items::as_item(make_trader(3)));
  ASSERT_FALSE(mismatch.has_value());
  EXPECT_EQ(error_text(mismatch.error()), "key and item discriminant mismatch");
  // A rejected write leaves the root as it was.
  EXPECT_EQ(untyped.root(), root);

  // Bytes 1-31 are written as they are, and a delete checks nothing.
  H256 odd = keys::encode_key(key);
  // Changing byte 31 gives a second, separate trader key that is still accepted.
  odd.bytes[31] = 1;
  ASSERT_TRUE(store_item_by_key(untyped, odd, items::as_item(make_trader(4))).has_value());
  std::map<H256, Item> model{{keys::encode_key(key), items::as_item(make_trader(3))},
                             {odd, items::as_item(make_trader(4))}};
  EXPECT_EQ(untyped.root(), model_root(model));
  // Deleting the odd key returns to the root that held only the first trader; deleting that one
  // empties the tree to a zero root.
  EXPECT_EQ(store_item_by_key(untyped, odd, std::nullopt).value(), root);
  EXPECT_TRUE(store_item_by_key(untyped, keys::encode_key(key), std::nullopt).value().is_zero());
}

TEST(StateTree, ListingOfAnUndecodableKeyIsAnInternalError) {
  StateTree tree;
  H256 odd = keys::encode_key(TraderKey{trader_address(2)});
  // A nonzero byte 25 stops the key from decoding as a TraderKey, so the typed listing throws
  // InternalError instead of returning an error.
  odd.bytes[25] = 9;
  ASSERT_TRUE(store_item_by_key(tree, odd, items::as_item(make_trader(1))).has_value());
  try {
    (void)list<TraderKey>(tree);
    FAIL() << "no throw";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(),
                 "key item mismatch: Expected only zeroes to remain after extracting the trader "
                 "address");
  }
  // Other kinds list as before.
  EXPECT_TRUE(list<StatsKey>(tree).value().empty());
}

// Each step adds its own prefix to the same tree error; kProofRead and kProof share the merkle
// proof prefix.
TEST(StateTree, TreeFailuresCarryTheirStepsPrefix) {
  const smt::TreeError leaves = smt::TreeError::incorrect_number_of_leaves(2, 3);
  struct Case {
    TreeStep step;
    std::string expected;
  };
  const Case cases[] = {
      {TreeStep::kGet, "smt get error: Incorrect number of leaves, expected 2 actual 3"},
      {TreeStep::kUpdate, "smt update error: Incorrect number of leaves, expected 2 actual 3"},
      {TreeStep::kProofRead, "merkle proof error: Incorrect number of leaves, expected 2 actual 3"},
      {TreeStep::kProof, "merkle proof error: Incorrect number of leaves, expected 2 actual 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ((TreeFailure{c.step, leaves}.message()), c.expected);
  }
}

TEST(StateTree, CorruptedStoreFailsReadsWritesAndProofs) {
  StateTree tree;
  ASSERT_TRUE(store(tree, TraderKey{trader_address(1)}, make_trader(1)).has_value());
  const H256 root = store(tree, TraderKey{trader_address(2)}, make_trader(2)).value();
  // Removing the root branch makes every operation that walks from the root fail with the same
  // missing-branch message.
  ASSERT_TRUE(smt::testing::remove_branch(tree.store(), root).has_value());
  const std::string missing = "Corrupted store, missing branch " + debug_form(root);

  const auto read = get(tree, TraderKey{trader_address(1)});
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(error_text(read.error()), "smt get error: " + missing);

  const auto written = store(tree, TraderKey{trader_address(3)}, make_trader(3));
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(error_text(written.error()), "smt update error: " + missing);
  // A failed write leaves the root unchanged.
  EXPECT_EQ(tree.root(), root);

  const H256 keys[] = {keys::encode_key(TraderKey{trader_address(1)})};
  const auto proof = merkle_proof(tree, keys);
  ASSERT_FALSE(proof.has_value());
  // The proof fails while reading, so the step is kProofRead and not kProof.
  EXPECT_EQ(std::get<TreeFailure>(proof.error()).step, TreeStep::kProofRead);
  EXPECT_EQ(error_text(proof.error()), "merkle proof error: " + missing);
}

// A verifier written from the program's definition.
H256 run_proof(const std::vector<std::uint8_t>& program, std::vector<std::pair<H256, H256>> leaves) {
  // Leaf ops take leaves in sorted key order, so the caller can give them in any order.
  std::sort(leaves.begin(), leaves.end());
  std::vector<std::pair<H256, H256>> stack;
  std::size_t next = 0, pc = 0;
  while (pc < program.size()) {
    const std::uint8_t op = program[pc++];
    // A leaf op pushes its key with the reference leaf hash of its value.
    if (op == smt::kOpLeaf) {
      const auto& [key, value] = leaves.at(next++);
      stack.emplace_back(key, smt::testing::ref_leaf(key, value));
    } else if (op == smt::kOpProof) {
      const std::uint8_t h = program.at(pc++);
      H256 sibling;
      std::copy_n(program.begin() + std::ptrdiff_t(pc), 32, sibling.bytes.begin());
      pc += 32;
      auto [k, n] = stack.back();
      stack.pop_back();
      const H256 parent =
          k.get_bit(h) ? smt::testing::ref_merge(sibling, n) : smt::testing::ref_merge(n, sibling);
      stack.emplace_back(k.parent_path(h), parent);
    } else {
      EXPECT_EQ(op, smt::kOpHash);
      const std::uint8_t h = program.at(pc++);
      const auto [kb, nb] = stack.back();
      stack.pop_back();
      const auto [ka, na] = stack.back();
      stack.pop_back();
      stack.emplace_back(ka.parent_path(h), smt::testing::ref_merge(na, nb));
    }
  }
  // A well-formed program uses every leaf and leaves exactly one node, the root.
  EXPECT_EQ(stack.size(), 1u);
  EXPECT_EQ(next, leaves.size());
  return stack.empty() ? H256{} : stack.back().second;
}

TEST(StateTree, ProofsReplayToTheRoot) {
  StateTree tree;
  // An empty tree asked for no keys gives an empty program.
  EXPECT_TRUE(merkle_proof(tree, {}).value().program.empty());
  std::map<H256, Item> model;
  for (std::uint8_t n = 1; n <= 20; ++n) {
    const TraderKey key{trader_address(n)};
    ASSERT_TRUE(store(tree, key, make_trader(n)).has_value());
    model[keys::encode_key(key)] = items::as_item(make_trader(n));
  }
  const std::vector<H256> present = {keys::encode_key(TraderKey{trader_address(3)}),
                                     keys::encode_key(TraderKey{trader_address(17)})};
  const H256 absent = keys::encode_key(TraderKey{trader_address(99)});
  std::vector<H256> asked = present;
  asked.push_back(absent);
  const smt::CompiledMerkleProof proof = merkle_proof(tree, asked).value();
  std::vector<std::pair<H256, H256>> leaves;
  for (const H256& key : present) leaves.emplace_back(key, items::leaf_value(model.at(key)));
  // An absent key replays with a zero value, which proves it is not in the tree.
  leaves.emplace_back(absent, H256{});
  EXPECT_EQ(run_proof(proof.program, leaves), tree.root());
  // A wrong value for a present key replays to another root.
  leaves[0].second = items::leaf_value(items::as_item(make_trader(50)));
  EXPECT_NE(run_proof(proof.program, leaves), tree.root());
}

// Checks only the prefix and a few substrings of the debug text, not the whole string.
TEST(StateTree, DebugFormStartsWithTheFacadeAndStore) {
  StateTree tree;
  ASSERT_TRUE(store(tree, StatsKey{trader_address(1)}, make_stats(1)).has_value());
  const std::string text = facade_debug_form(tree);
  EXPECT_EQ(text.rfind("QuenteralSMT { inner: SparseMerkleTree { store: ConcurrentStore { "
                       "branches_map: {",
                       0),
            0u);
  EXPECT_NE(text.find("node_type: Single("), std::string::npos);
  EXPECT_NE(text.find("value: Item { inner: Stats(Stats { maker_volume: "), std::string::npos);
  EXPECT_NE(text.find("root: " + debug_form(tree.root())), std::string::npos);
}

}  // namespace
}  // namespace zol::state

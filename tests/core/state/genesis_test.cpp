/*
 * Tests from_genesis, which builds a state tree from an insurance fund balance, a first-epoch
 * amount, a list of specs texts and an instant. Most tests compare the result against
 * expected_tree, which writes the same leaves with the ordinary store and write calls, so equal
 * roots show that genesis adds exactly those leaves. The cases cover empty specs, specs given in
 * either order, specs that list no products, a name too long for product keys, and the debug
 * messages genesis logs. The logging test routes messages through a process-wide sink, so it
 * clears the collected events first and uninstalls the sink before asserting.
 */
#include "state/genesis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "base/log.h"
#include "decimal/parse.h"
#include "specs/tradable_product.h"
#include "support/test_values.h"

namespace zol::state {
namespace {

using test_values::amount;
using test_values::at;
using specs::SpecsKey;
using specs::SpecsKind;

// Builds a fresh balance with a single token holding 1000.25, so the genesis input and the
// expected fund compare equal.
accounting::Balance make_fund() {
  accounting::Balance balance;
  primitives::TokenAddress usdc;
  usdc.bytes.fill(0x11);
  (void)balance.insert(usdc, amount("1000.25"));
  return balance;
}

GenesisSpecs entry(SpecsKind kind, std::string name, std::string text) {
  return {specs::make_specs_key(kind, std::move(name)).value(), std::move(text)};
}

// One perpetual and one quarterly future; only the future's products depend on the instant.
std::vector<GenesisSpecs> two_specs() {
  return {entry(SpecsKind::kSingleNamePerpetual, "ETHP", "(SingleNamePerpetual :name \"ETHP\")"),
          entry(SpecsKind::kQuarterlyExpiryFuture, "ETHF{}", "(QuarterlyExpiryFuture)")};
}

// The tree genesis should build, written key by key with the ordinary writes.
StateTree expected_tree(const std::vector<GenesisSpecs>& specs, specs::Instant t) {
  StateTree tree;
  (void)store(tree, keys::InsuranceFundKey{}, accounting::InsuranceFund{make_fund()}).value();
  (void)store(tree, keys::EpochMetadataKey{1}, items::EpochMetadata{amount("7.5"), {}}).value();
  // Each spec adds its own leaf and then one empty TradableProduct leaf for every product current
  // at t. The product list comes from the same current_tradable_products call, so this is not an
  // independent count of products.
  for (const auto& [key, text] : specs) {
    (void)write(tree, specs::encode_key(key), items::as_item(items::Specs{{text}})).value();
    const auto products = specs::current_tradable_products(key, t).value();
    for (const auto& product : products)
      (void)write(tree, specs::encode_key(product), items::as_item(items::TradableProduct{}))
          .value();
  }
  return tree;
}

TEST(FromGenesis, EmptySpecsHoldFundAndFirstEpoch) {
  auto tree = from_genesis(make_fund(), amount("7.5"), {}, at(2025, 1, 15));
  ASSERT_TRUE(tree.has_value()) << tree.error().message();
  EXPECT_EQ(all_leaves(*tree).value().size(), 2u);
  EXPECT_TRUE(get(*tree, keys::InsuranceFundKey{}).value() ==
              std::optional(accounting::InsuranceFund{make_fund()}));
  EXPECT_EQ(get(*tree, keys::EpochMetadataKey{1}).value(),
            std::optional(items::EpochMetadata{amount("7.5"), {}}));
  EXPECT_EQ(tree->root(), expected_tree({}, at(2025, 1, 15)).root());
}

TEST(FromGenesis, WritesEverySpecAndItsProductsInAnyOrder) {
  struct Case {
    specs::Instant t;
    std::size_t leaves;  // fund, epoch, 2 specs, 1 perpetual, 2 or 3 futures
  };
  // Leaf counts follow the comment above: 2 (fund, epoch) + 2 specs + 1 perpetual + futures, so 7
  // means 2 futures and 8 means 3. At 2025-03-21 08:00 three futures are current.
  const Case cases[] = {{at(2025, 1, 15), 7}, {at(2025, 3, 21, 8), 8}, {at(2025, 3, 28, 8), 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leaves);
    std::vector<GenesisSpecs> specs = two_specs();
    auto forward = from_genesis(make_fund(), amount("7.5"), specs, c.t);
    // expected_tree then receives the swapped order, so the ordinary writes done in the other
    // order must also reach the same root.
    std::swap(specs[0], specs[1]);
    auto backward = from_genesis(make_fund(), amount("7.5"), specs, c.t);
    ASSERT_TRUE(forward.has_value() && backward.has_value());
    EXPECT_EQ(forward->root(), backward->root());
    EXPECT_EQ(forward->root(), expected_tree(specs, c.t).root());
    EXPECT_EQ(all_leaves(*forward).value().size(), c.leaves);
  }
}

TEST(FromGenesis, SpecsThatListNothingAddOnlyTheirLeaf) {
  const std::vector<GenesisSpecs> specs = {
      entry(SpecsKind::kMarketGateway, "GW", "(Gateway)"), entry(SpecsKind::kKyc, "KYC", "(Kyc)")};
  // Gateway and KYC specs yield no tradable products, so only fund, epoch and their two specs
  // leaves remain: 4 in all.
  auto tree = from_genesis(make_fund(), amount("0"), specs, at(2025, 1, 15));
  ASSERT_TRUE(tree.has_value());
  EXPECT_EQ(all_leaves(*tree).value().size(), 4u);
}

TEST(FromGenesis, NameTooLongForProductKeysEndsGenesis) {
  // 23 bytes fit a specs key but not a future's tradable product key.
  const std::vector<GenesisSpecs> specs = {
      entry(SpecsKind::kSingleNamePerpetual, "ETHP", "(x)"),
      entry(SpecsKind::kQuarterlyExpiryFuture, "ABCDEFGHIJKLMNOPQRSTF{}", "(x)")};
  // The whole genesis fails with kOther and this exact message; no partial tree is returned.
  auto tree = from_genesis(make_fund(), amount("1"), specs, at(2025, 1, 15));
  ASSERT_FALSE(tree.has_value());
  EXPECT_EQ(tree.error().kind(), ErrorKind::kOther);
  EXPECT_EQ(tree.error().message(),
            "Specs name ABCDEFGHIJKLMNOPQRSTF{} is too long for a tradable product key");
}

// Collects every debug message in order; the sink accepts all levels but keeps only kDebug.
std::vector<std::string> g_events;
const log::LogSink kCollector{[](log::Level) noexcept { return true; },
                              [](log::Level level, std::string_view message) noexcept {
                                if (level == log::Level::kDebug) g_events.emplace_back(message);
                              }};

TEST(FromGenesis, ReportsEachStep) {
  // g_events is global and outlives each test, so it is emptied before this run.
  g_events.clear();
  log::install_sink(&kCollector);
  const std::vector<GenesisSpecs> specs = {entry(SpecsKind::kSingleNamePerpetual, "ETHP", "(x)")};
  auto tree = from_genesis(make_fund(), amount("1"), specs, at(2025, 1, 15));
  // Uninstalled before any assertion can return early, so other tests do not keep appending to
  // g_events.
  log::install_sink(nullptr);
  ASSERT_TRUE(tree.has_value());
  // Fund and epoch come first; then, for each spec, its leaf, the product lookup, the product
  // list, and one insert line per product.
  const std::vector<std::string> expected = {
      "Inserting empty insurance fund into smt",
      "Inserting empty epoch metadata into smt",
      "Inserting specs leaf key into smt",
      "Determining tradable products from specs",
      "Current tradable products: [TradableProductKey { specs: SpecsKey { kind: "
      "SingleNamePerpetual, name: \"ETHP\" }, parameters: None }]",
      "Inserting tradable products into smt",
      "Inserting tradable product leaf key into smt",
  };
  EXPECT_EQ(g_events, expected);
}

}  // namespace
}  // namespace zol::state

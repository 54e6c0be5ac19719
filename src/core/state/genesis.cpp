#include "state/genesis.h"

#include <utility>
#include <vector>

#include "base/log.h"
#include "items/item.h"
#include "keys/key_codec.h"
#include "specs/tradable_product.h"

namespace zol::state {

// The items are gathered first, each step's event raised where its write
// would be, and the tree is then built at once (from_leaves): each fork is
// hashed once instead of once per write. A new tree cannot fail to build
// (memory aside), so only a specification whose products cannot be listed
// ends genesis early.
Result<StateTree> from_genesis(const accounting::Balance& insurance_fund,
                               decimal::UnscaledI128 fee_pool,
                               std::span<const GenesisSpecs> specs,
                               specs::Instant current_time) {
  std::vector<KeyedItem> leaves;
  log::debug("Inserting empty insurance fund into smt");
  leaves.emplace_back(keys::encode_key(keys::InsuranceFundKey{}),
                      items::as_item(accounting::InsuranceFund{insurance_fund}));
  log::debug("Inserting empty epoch metadata into smt");
  leaves.emplace_back(keys::encode_key(keys::EpochMetadataKey{1}),
                      items::as_item(items::EpochMetadata{fee_pool, {}}));
  for (const auto& [key, text] : specs) {
    log::debug("Inserting specs leaf key into smt");
    leaves.emplace_back(specs::encode_key(key), items::as_item(items::Specs{items::SpecsExpr{text}}));
    log::debug("Determining tradable products from specs");
    Result<std::vector<specs::TradableProductKey>> products =
        specs::current_tradable_products(key, current_time);
    if (!products) return std::unexpected(std::move(products.error()));
    log::debug("Inserting tradable products into smt");
    for (const specs::TradableProductKey& product : *products) {
      log::debug("Inserting tradable product leaf key into smt");
      leaves.emplace_back(specs::encode_key(product), items::as_item(items::TradableProduct{}));
    }
  }
  Result<StateTree> tree = from_leaves(std::move(leaves));
  internal_check(tree.has_value(), "every genesis item sits under a key of its kind");
  return tree;
}

}  // namespace zol::state

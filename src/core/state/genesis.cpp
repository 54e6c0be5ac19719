#include "state/genesis.h"

#include <utility>
#include <vector>

#include "base/log.h"
#include "items/item.h"
#include "keys/key_codec.h"
#include "specs/tradable_product.h"

namespace zol::state {
namespace {

// A failed write becomes the core error genesis reports: the tree error's
// debug form behind the SparseMerkleTree prefix. A write fails only with a
// tree failure; a core error here would be a broken invariant.
Error genesis_write_error(const StateError& error) {
  const TreeFailure* failure = std::get_if<TreeFailure>(&error);
  internal_check(failure != nullptr, "a genesis write fails only in the tree");
  return Error(ErrorKind::kSparseMerkleTree, smt::debug_form(failure->error));
}

[[nodiscard]] Result<void> put(StateTree& tree, const H256& key, items::Item item) {
  StateResult<H256> root = write(tree, key, std::move(item));
  if (!root) return std::unexpected(genesis_write_error(root.error()));
  return {};
}

}  // namespace

Result<StateTree> from_genesis(const accounting::Balance& insurance_fund,
                               decimal::UnscaledI128 fee_pool,
                               std::span<const GenesisSpecs> specs,
                               specs::Instant current_time) {
  StateTree tree;

  log::debug("Inserting empty insurance fund into smt");
  if (Result<void> done = put(tree, keys::encode_key(keys::InsuranceFundKey{}),
                              items::as_item(accounting::InsuranceFund{insurance_fund}));
      !done)
    return std::unexpected(std::move(done.error()));

  log::debug("Inserting empty epoch metadata into smt");
  if (Result<void> done = put(tree, keys::encode_key(keys::EpochMetadataKey{1}),
                              items::as_item(items::EpochMetadata{fee_pool, {}}));
      !done)
    return std::unexpected(std::move(done.error()));

  for (const auto& [key, text] : specs) {
    log::debug("Inserting specs leaf key into smt");
    if (Result<void> done =
            put(tree, specs::encode_key(key), items::as_item(items::Specs{items::SpecsExpr{text}}));
        !done)
      return std::unexpected(std::move(done.error()));

    log::debug("Determining tradable products from specs");
    Result<std::vector<specs::TradableProductKey>> products =
        specs::current_tradable_products(key, current_time);
    if (!products) return std::unexpected(std::move(products.error()));

    log::debug("Inserting tradable products into smt");
    for (const specs::TradableProductKey& product : *products) {
      log::debug("Inserting tradable product leaf key into smt");
      if (Result<void> done =
              put(tree, specs::encode_key(product), items::as_item(items::TradableProduct{}));
          !done)
        return std::unexpected(std::move(done.error()));
    }
  }
  return tree;
}

}  // namespace zol::state

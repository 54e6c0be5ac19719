// Genesis: the first verified state of an exchange.
//
// from_genesis builds a new tree holding the insurance fund, the metadata
// of epoch 1, every product specification and the tradable products each
// specification lists at the genesis time. The items are built into the tree
// at once (from_leaves), which gives the tree their ordinary writes would
// give; the root does not depend on the order of the writes, so the result
// depends only on the arguments, not on the order in which the
// specifications are given.
#pragma once

#include <span>
#include <string>
#include <utility>

#include "accounting/balance.h"
#include "base/error.h"
#include "decimal/recorded.h"
#include "specs/quarter.h"
#include "specs/specs_key.h"
#include "state/state_tree.h"

namespace zol::state {

// One product specification: its key and its unevaluated text.
using GenesisSpecs = std::pair<specs::SpecsKey, std::string>;

// from_genesis returns a new tree holding, in the order written:
//   the insurance fund `insurance_fund` under InsuranceFundKey();
//   EpochMetadata { zol_fee_pool: fee_pool, next_book_ordinals: {} } under
//     EpochMetadataKey(1);
//   for each entry of `specs`, in order: the Specs item holding the text
//     under its key, then a TradableProduct item under every key of
//     current_tradable_products(key, current_time), in list order.
// Emits the debug events "Inserting empty insurance fund into smt",
// "Inserting empty epoch metadata into smt", and per specification
// "Inserting specs leaf key into smt", "Determining tradable products from
// specs", "Inserting tradable products into smt" and per product "Inserting
// tradable product leaf key into smt", each where the write it names comes
// in the order above. No lock is held while they are raised: the tree is
// built after the last. Error: current_tradable_products's (a name too long
// for the keys), ending genesis with nothing built. Throws std::bad_alloc.
[[nodiscard]] Result<StateTree> from_genesis(const accounting::Balance& insurance_fund,
                                             decimal::UnscaledI128 fee_pool,
                                             std::span<const GenesisSpecs> specs,
                                             specs::Instant current_time);

}  // namespace zol::state

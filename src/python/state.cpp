// zol_python.common.state: the verified-state items and the state tree.
#include "state_members.h"
#include "submodules.h"

namespace zol::py {

void register_state(Module& module) {
  register_item_kind(module);
  register_item(module);
  // TradableProductParameters, QuenteralSMT, MerkleProof, then Balance,
  // Trader, Strategy and Position register here.
  register_book_order(module);
  // Price and InsuranceFund register here.
  register_stats(module);
  register_signer(module);
  register_specs_item(module);
  register_tradable_product(module);
  // InsuranceFundContribution registers here.
  register_epoch_metadata(module);
}

}  // namespace zol::py

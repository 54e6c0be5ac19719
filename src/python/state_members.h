// Registration of the members of zol_python.common.state, split by the area
// that owns each class; state.cpp calls them in the order of __all__.
#pragma once

#include "bind/module.h"

namespace zol::py {

// items.cpp
void register_item_kind(Module& module);
void register_item(Module& module);
void register_book_order(Module& module);
void register_stats(Module& module);
void register_signer(Module& module);
void register_specs_item(Module& module);
void register_tradable_product(Module& module);
void register_epoch_metadata(Module& module);

// state_tree.cpp: QuenteralSMT, then MerkleProof
void register_state_tree(Module& module);

}  // namespace zol::py

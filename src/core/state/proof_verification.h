// Checking a compiled Merkle proof of the state tree without the tree.
//
// A holder of a published root and proof bytes checks the items they
// expect under some keys: each item is reduced to the value word the tree
// stores for it, and the program is run over the sorted pairs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "base/error.h"
#include "base/h256.h"
#include "items/item.h"

namespace zol::state {

using ProofLeaf = std::pair<H256, std::optional<items::Item>>;

// verify_merkle_proof returns whether `program` computes `root` over
// `leaves`: (key, item) pairs in any order, where no item or the empty item
// means the key is absent (value word zero). A key given twice with the same
// value word counts once, as merkle_proof proves a repeated key once. The
// empty program proves nothing: false. Errors, in the order checked, all
// `Other`:
//   "key and item discriminant mismatch" — a non-empty item whose kind is
//     not byte 0 of its key (the check of store_item_by_key);
//   "conflicting leaves for key 0x…" — one key with two value words (the
//     lowest such key in tree order);
//   "merkle proof error: " + the fault (smt/proof_verifier.h) — a program
//     that cannot be run over the pairs.
[[nodiscard]] Result<bool> verify_merkle_proof(const H256& root,
                                               std::span<const std::uint8_t> program,
                                               std::span<const ProofLeaf> leaves);

}  // namespace zol::state

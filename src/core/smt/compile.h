// Compiled Merkle proofs: the byte program a verifier runs to recompute the
// root from the sorted (key, value word) pairs of the proven keys.
//
// The program drives a stack machine whose entries are (position, node):
//   0x4C 'L'          push (key, hash_leaf(key, value word)) of the next pair;
//   0x50 'P' h s[32]  pop (k, n), push (parent_path(k, h), n merged with the
//                     sibling word s on the side given by bit h of k);
//   0x48 'H' h        pop the right then the left entry, push their merge at
//                     the left entry's parent_path(h).
// After the last instruction one entry remains; its node is the root.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/h256.h"
#include "smt/proof_record.h"
#include "smt/tree_error.h"

namespace zol::smt {

inline constexpr std::uint8_t kOpLeaf = 0x4C;
inline constexpr std::uint8_t kOpProof = 0x50;
inline constexpr std::uint8_t kOpHash = 0x48;

struct CompiledMerkleProof {
  std::vector<std::uint8_t> program;
  friend bool operator==(const CompiledMerkleProof&, const CompiledMerkleProof&) = default;
};

// debug_form returns "CompiledMerkleProof([b0, b1, ...])", bytes in decimal.
std::string debug_form(const CompiledMerkleProof& proof);

// compile turns `record` into the program for `leaves`, the (key, value
// word) pairs of the keys the record was built for, in any order; a repeated
// key counts once, as in the record. Only the keys and their sorted order
// matter. Errors: EmptyKeys for no leaves; IncorrectNumberOfLeaves
// (expected: lists in the record; actual: distinct keys among the pairs);
// NonMergableRange when two sibling programs do not cover adjacent leaves;
// CorruptedProof when the record's siblings do not match the keys.
[[nodiscard]] TreeResult<CompiledMerkleProof> compile(
    const MerkleProofRecord& record, std::span<const std::pair<H256, H256>> leaves);

}  // namespace zol::smt

// TreeError: the failures of the sparse Merkle tree, its node store and its
// proofs. The state-tree facade never raises these as they are; it puts the
// message behind a prefix of its own.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "base/h256.h"

namespace zol::smt {

enum class TreeErrorKind : std::uint8_t {
  kMissingBranch,            // word: "Corrupted store, missing branch " + H256(...)
  kMissingLeaf,              // word: "Corrupted store, missing leaf " + H256(...)
  kCorruptedProof,           // "Corrupted proof"
  kEmptyProof,               // "Empty proof"
  kEmptyKeys,                // "Empty keys"
  kIncorrectNumberOfLeaves,  // "Incorrect number of leaves, expected E actual A"
  kStore,                    // text: "Backend store error: " + text
  kCorruptedStack,           // "Corrupted compiled proof stack"
  kNonSiblings,              // "Merging non-siblings in compiled stack"
  kInvalidCode,              // code: "Invalid compiled proof code: " + byte in decimal
  kNonMergableRange,         // "Ranges can not be merged"
};

struct TreeError {
  TreeErrorKind kind;
  H256 word{};                 // kMissingBranch, kMissingLeaf
  std::uint64_t expected = 0;  // kIncorrectNumberOfLeaves
  std::uint64_t actual = 0;    // kIncorrectNumberOfLeaves
  std::uint8_t code = 0;       // kInvalidCode
  std::string text{};          // kStore

  static TreeError missing_branch(const H256& w) { return {TreeErrorKind::kMissingBranch, w}; }
  static TreeError missing_leaf(const H256& w) { return {TreeErrorKind::kMissingLeaf, w}; }
  static TreeError incorrect_number_of_leaves(std::uint64_t expected, std::uint64_t actual) {
    return {TreeErrorKind::kIncorrectNumberOfLeaves, {}, expected, actual};
  }
  static TreeError store(std::string text) {
    return {TreeErrorKind::kStore, {}, 0, 0, 0, std::move(text)};
  }
  static TreeError invalid_code(std::uint8_t code) {
    return {TreeErrorKind::kInvalidCode, {}, 0, 0, code};
  }
  static TreeError of(TreeErrorKind kind) { return {kind}; }

  // message is the display form that callers put behind their own prefix.
  std::string message() const;

  friend bool operator==(const TreeError&, const TreeError&) = default;
};

// debug_form returns the variant name with its payload: `MissingBranch(H256([…]))`,
// `IncorrectNumberOfLeaves { expected: 2, actual: 3 }`, `Store("text")`,
// `InvalidCode(9)`, or the bare name of a variant without payload. Callers
// that report a tree error as a core error carry this form.
std::string debug_form(const TreeError& error);

template <class T>
using TreeResult = std::expected<T, TreeError>;

}  // namespace zol::smt

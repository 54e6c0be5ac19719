#include "smt/tree_error.h"

namespace zol::smt {

std::string TreeError::message() const {
  switch (kind) {
    case TreeErrorKind::kMissingBranch: return "Corrupted store, missing branch " + debug_form(word);
    case TreeErrorKind::kMissingLeaf: return "Corrupted store, missing leaf " + debug_form(word);
    case TreeErrorKind::kCorruptedProof: return "Corrupted proof";
    case TreeErrorKind::kEmptyProof: return "Empty proof";
    case TreeErrorKind::kEmptyKeys: return "Empty keys";
    case TreeErrorKind::kIncorrectNumberOfLeaves:
      return "Incorrect number of leaves, expected " + std::to_string(expected) + " actual " +
             std::to_string(actual);
    case TreeErrorKind::kStore: return "Backend store error: " + text;
    case TreeErrorKind::kCorruptedStack: return "Corrupted compiled proof stack";
    case TreeErrorKind::kNonSiblings: return "Merging non-siblings in compiled stack";
    case TreeErrorKind::kInvalidCode: return "Invalid compiled proof code: " + std::to_string(code);
    case TreeErrorKind::kNonMergableRange: return "Ranges can not be merged";
  }
  return "unknown tree error";
}

}  // namespace zol::smt

/*
 * Renders a TreeError as text in two forms: message() gives the readable text, and debug_form
 * gives the variant name with its payload. Both switch on kind and read only the payload field
 * that kind fills. Each of the eleven enumerators returns inside its switch, so the final return
 * is reached only when kind holds a value outside the enumeration.
 */
#include "smt/tree_error.h"

#include "base/debug_format.h"

namespace zol::smt {

std::string TreeError::message() const {
  switch (kind) {
    case TreeErrorKind::kMissingBranch: return "Corrupted store, missing branch " + debug_form(word);
    case TreeErrorKind::kMissingLeaf: return "Corrupted store, missing leaf " + debug_form(word);
    case TreeErrorKind::kCorruptedProof: return "Corrupted proof";
    case TreeErrorKind::kEmptyProof: return "Empty proof";
    case TreeErrorKind::kEmptyKeys: return "Empty keys";
    case TreeErrorKind::kIncorrectNumberOfLeaves:
      // For example, expected 2 and actual 3 give "Incorrect number of leaves, expected 2 actual
      // 3".
      return "Incorrect number of leaves, expected " + std::to_string(expected) + " actual " +
             std::to_string(actual);
    case TreeErrorKind::kStore: return "Backend store error: " + text;
    case TreeErrorKind::kCorruptedStack: return "Corrupted compiled proof stack";
    case TreeErrorKind::kNonSiblings: return "Merging non-siblings in compiled stack";
    // std::to_string promotes the uint8_t code to an integer, so code 9 prints as "9" rather than
    // as a character.
    case TreeErrorKind::kInvalidCode: return "Invalid compiled proof code: " + std::to_string(code);
    case TreeErrorKind::kNonMergableRange: return "Ranges can not be merged";
  }
  // Only a kind value outside the declared enumerators gets here.
  return "unknown tree error";
}



std::string debug_form(const TreeError& error) {
  switch (error.kind) {
    case TreeErrorKind::kMissingBranch: return "MissingBranch(" + debug_form(error.word) + ")";
    case TreeErrorKind::kMissingLeaf: return "MissingLeaf(" + debug_form(error.word) + ")";
    case TreeErrorKind::kCorruptedProof: return "CorruptedProof";
    case TreeErrorKind::kEmptyProof: return "EmptyProof";
    case TreeErrorKind::kEmptyKeys: return "EmptyKeys";
    case TreeErrorKind::kIncorrectNumberOfLeaves:
      // DebugStruct takes already rendered strings, so both counts are converted first, giving
      // `IncorrectNumberOfLeaves { expected: 2, actual: 3 }`.
      return DebugStruct("IncorrectNumberOfLeaves")
          .field("expected", std::to_string(error.expected))
          .field("actual", std::to_string(error.actual))
          .finish();
    // The store text is quoted, unlike in message(), which appends it bare.
    case TreeErrorKind::kStore: return "Store(" + debug_quote(error.text) + ")";
    case TreeErrorKind::kCorruptedStack: return "CorruptedStack";
    case TreeErrorKind::kNonSiblings: return "NonSiblings";
    case TreeErrorKind::kInvalidCode: return "InvalidCode(" + std::to_string(error.code) + ")";
    case TreeErrorKind::kNonMergableRange: return "NonMergableRange";
  }
  return "UnknownTreeError";
}

}  // namespace zol::smt

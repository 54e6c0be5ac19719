/*
 * Checks the two text renderings of TreeError: message() gives a readable sentence, and debug_form
 * gives the variant name with its fields. Each test pairs errors built by the factory functions
 * with the exact expected string, and compares every row in a loop.
 */
#include "smt/tree_error.h"

#include <gtest/gtest.h>

namespace zol::smt {
namespace {

TEST(TreeError, Messages) {
  // One set byte makes a non-zero hash for the missing-branch and missing-leaf rows. Its own
  // rendering comes from debug_form, so these rows don't depend on how an H256 prints.
  H256 w;
  w.bytes[0] = 1;
  struct Case {
    TreeError error;
    std::string message;
  };
  const Case cases[] = {
      {TreeError::incorrect_number_of_leaves(2, 3), "Incorrect number of leaves, expected 2 actual 3"},
      {TreeError::missing_branch(w), "Corrupted store, missing branch " + debug_form(w)},
      {TreeError::missing_leaf(w), "Corrupted store, missing leaf " + debug_form(w)},
      {TreeError::store("poisoned"), "Backend store error: poisoned"},
      {TreeError::invalid_code(7), "Invalid compiled proof code: 7"},
      {TreeError::of(TreeErrorKind::kCorruptedProof), "Corrupted proof"},
      {TreeError::of(TreeErrorKind::kEmptyKeys), "Empty keys"},
      {TreeError::of(TreeErrorKind::kNonMergableRange), "Ranges can not be merged"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.message(), c.message);
}

TEST(TreeError, DebugForms) {
  H256 w;
  w.bytes[0] = 1;
  struct Case {
    TreeError error;
    std::string form;
  };
  // The store row puts quotes inside its payload. They must come back escaped within the quoted
  // field, so the text lock "a" poisoned prints as Store("lock \"a\" poisoned") with each inner
  // quote backslashed.
  const Case cases[] = {
      {TreeError::incorrect_number_of_leaves(2, 3),
       "IncorrectNumberOfLeaves { expected: 2, actual: 3 }"},
      {TreeError::missing_branch(w), "MissingBranch(" + debug_form(w) + ")"},
      {TreeError::missing_leaf(w), "MissingLeaf(" + debug_form(w) + ")"},
      {TreeError::store("lock \"a\" poisoned"), "Store(\"lock \\\"a\\\" poisoned\")"},
      {TreeError::invalid_code(7), "InvalidCode(7)"},
      {TreeError::of(TreeErrorKind::kCorruptedProof), "CorruptedProof"},
      {TreeError::of(TreeErrorKind::kEmptyProof), "EmptyProof"},
      {TreeError::of(TreeErrorKind::kEmptyKeys), "EmptyKeys"},
      {TreeError::of(TreeErrorKind::kCorruptedStack), "CorruptedStack"},
      {TreeError::of(TreeErrorKind::kNonSiblings), "NonSiblings"},
      {TreeError::of(TreeErrorKind::kNonMergableRange), "NonMergableRange"},
  };
  for (const Case& c : cases) EXPECT_EQ(debug_form(c.error), c.form);
}

}  // namespace
}  // namespace zol::smt

/*
 * Keeps one fixed message prefix per tree step and builds a tree failure's message as its step's
 * prefix followed by the tree error's text.
 */
#include "state/state_error.h"

#include <array>
#include <cstddef>

#include "base/internal_error.h"

namespace zol::state {
namespace {

constexpr std::array<std::string_view, 4> kStepPrefixes = {
    "smt get error: ",       // kGet
    "smt update error: ",    // kUpdate
    "merkle proof error: ",  // kProofRead
    "merkle proof error: ",  // kProof
};

}  // namespace

std::string_view tree_step_prefix(TreeStep step) {
  const auto index = static_cast<std::size_t>(step);
  // A value cast into TreeStep from outside the enumerators would index past the table; this turns
  // it into an internal failure.
  internal_check(index < kStepPrefixes.size(), "a tree step has a prefix");
  return kStepPrefixes[index];
}

std::string TreeFailure::message() const {
  std::string text(tree_step_prefix(step));
  text += error.message();
  return text;
}

}  // namespace zol::state

// Failures of the state tree facade.
//
// The facade fails in two ways. A check of its own (an item of another kind
// under a key, a key and item whose discriminants differ) is a core `Error`.
// A failure of the tree underneath is a TreeFailure: the tree error and the
// step it ended, whose prefix tells the caller what was being done. The
// tree error itself never reaches a caller without that prefix.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "base/error.h"
#include "smt/tree_error.h"

namespace zol::state {

// The step of the facade that a tree error ended; each has one prefix.
enum class TreeStep : std::uint8_t {
  kGet,        // a typed read or a listing: "smt get error: "
  kUpdate,     // a write: "smt update error: "
  kProofRead,  // reading the values of the keys to prove: "merkle proof error: "
  kProof,      // building or compiling a proof: "merkle proof error: "
};

// tree_step_prefix returns the fixed prefix of `step`.
std::string_view tree_step_prefix(TreeStep step);

struct TreeFailure {
  TreeStep step;
  smt::TreeError error;

  // message is the step's prefix followed by the tree error's message.
  std::string message() const;

  friend bool operator==(const TreeFailure&, const TreeFailure&) = default;
};

using StateError = std::variant<Error, TreeFailure>;

template <class T>
using StateResult = std::expected<T, StateError>;

}  // namespace zol::state

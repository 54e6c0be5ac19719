// The Python classes of the state tree: QuenteralSMT, which holds one tree
// bound to items, and MerkleProof, which holds a compiled proof; and the
// mapping of the facade's failures to exceptions.
#pragma once

#include "bind/convert.h"
#include "bind/instance.h"
#include "smt/compile.h"
#include "state/state_error.h"
#include "state/state_tree.h"

namespace zol::py {

// The tree holds two maps: boxed, so the object is one pointer wide and the
// tree never moves.
template <>
struct BoundClass<state::StateTree> : BoundAs<"QuenteralSMT", Placement::kBoxed> {};
template <>
struct BoundClass<smt::CompiledMerkleProof> : BoundAs<"MerkleProof"> {};

// A facade check's Error becomes ZolCommonError; a tree error carries its
// step's prefix and is raised as ValueError, except when reading the values
// of the keys to prove, which raises ZolCommonError.
template <>
struct ErrorMapping<state::StateError> {
  [[noreturn, gnu::cold]] static void raise(const state::StateError& error);
};

}  // namespace zol::py

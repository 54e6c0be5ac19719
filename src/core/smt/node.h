// The compact node structure of the sparse Merkle tree.
//
// Of the full 256-level tree only the forks are stored. A `BranchNode` is
// keyed in the store by its own word: a `Pair` is a fork where two non-empty
// subtrees meet, a `Single` stands for one leaf (keyed by the leaf word).
// A branch keeps the key of the write that created it; that key shares every
// bit above `fork_height` with all keys below the node, so it tells which
// child lies on which side at any height at or above the fork.
#pragma once

#include <cstdint>
#include <variant>

#include "base/h256.h"
#include "smt/value.h"

namespace zol::smt {

// LeafNode is the entry stored under a leaf word: the key and its value.
template <TreeValue V>
struct LeafNode {
  H256 key;
  V value;
};

// Single: the branch stands for one leaf; `node` is that leaf's word.
struct Single {
  H256 node;
  friend bool operator==(const Single&, const Single&) = default;
};

// Pair: `node` is the child on the side that the branch's key takes at the
// fork height, `sibling` the child on the other side.
struct Pair {
  H256 node;
  H256 sibling;
  friend bool operator==(const Pair&, const Pair&) = default;
};

using NodeType = std::variant<Single, Pair>;

// Children are the two child words of a pair in tree order.
struct Children {
  H256 left;
  H256 right;
  friend bool operator==(const Children&, const Children&) = default;
};

struct BranchNode {
  std::uint8_t fork_height = 0;
  H256 key;
  NodeType node_type;

  // node_at orients the node at `height`: a Pair becomes its (left, right)
  // children, (sibling, node) when bit `height` of `key` is 1 and
  // (node, sibling) otherwise; a Single is returned unchanged.
  std::variant<Single, Children> node_at(std::uint8_t height) const;

  friend bool operator==(const BranchNode&, const BranchNode&) = default;
};

// orient returns the (left, right) children of `pair` as seen from `key` at
// `height`; the hot-path form of BranchNode::node_at for a known Pair.
inline Children orient(const Pair& pair, const H256& key, std::uint8_t height) {
  return key.get_bit(height) ? Children{pair.sibling, pair.node}
                             : Children{pair.node, pair.sibling};
}

}  // namespace zol::smt

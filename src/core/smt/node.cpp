/*
 * Orients a branch node at a height, turning a Pair into its left and right children.
 */
#include "smt/node.h"

namespace zol::smt {

std::variant<Single, Children> BranchNode::node_at(std::uint8_t height) const {
  if (const Pair* pair = std::get_if<Pair>(&node_type)) return orient(*pair, key, height);
  return std::get<Single>(node_type);
}

}  // namespace zol::smt

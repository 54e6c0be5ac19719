/*
 * Checks that BranchNode::node_at orders a stored pair by the key bit at the asked height, and
 * that it returns a single node unchanged.
 */
#include "smt/node.h"

#include <gtest/gtest.h>

#include "smt/smt_test_support.h"

namespace zol::smt {
namespace {

using testing::word_with_bits;

TEST(BranchNode, NodeAtOrientsPairsByTheKeyBit) {
  const H256 node = word_with_bits({1}), sibling = word_with_bits({2});
  const H256 key = word_with_bits({7, 40});
  struct Case {
    const char* name;
    BranchNode branch;
    std::uint8_t height;
    std::variant<Single, Children> expected;
  };
  // key has bits 7 and 40 set: at height 39 its bit is clear, so node stays on the left; at height
  // 40 the bit is set, so sibling takes the left.
  const Case cases[] = {
      {"key bit clear: node on the left", {40, key, Pair{node, sibling}}, 39, Children{node, sibling}},
      {"key bit set: node on the right", {40, key, Pair{node, sibling}}, 40, Children{sibling, node}},
      {"single unchanged", {0, key, Single{node}}, 7, Single{node}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.branch.node_at(c.height), c.expected);
  }
}

}  // namespace
}  // namespace zol::smt

/*
 * Checks the leaf hash and the two-word merge against the reference 64-bit hash: a zero value
 * gives a zero leaf whatever the key, a zero side makes merge return the other side unchanged, and
 * swapping the arguments changes the result.
 */
#include "smt/hashing.h"

#include <gtest/gtest.h>

#include "smt/smt_test_support.h"

namespace zol::smt {
namespace {

using testing::ref_hash64;
using testing::word_with_bits;

TEST(Hashing, LeafAndMergeFollowTheZeroRules) {
  const H256 key = word_with_bits({0, 77, 255});
  const H256 a = word_with_bits({3});
  const H256 b = word_with_bits({4, 200});
  const H256 zero{};
  EXPECT_EQ(hash_leaf(key, zero), zero);
  EXPECT_EQ(hash_leaf(key, a), ref_hash64(key, a));
  EXPECT_NE(hash_leaf(key, a), hash_leaf(a, key));
  EXPECT_EQ(merge(zero, zero), zero);
  EXPECT_EQ(merge(zero, b), b);
  EXPECT_EQ(merge(a, zero), a);
  EXPECT_EQ(merge(a, b), ref_hash64(a, b));
  EXPECT_NE(merge(a, b), merge(b, a));
}

}  // namespace
}  // namespace zol::smt

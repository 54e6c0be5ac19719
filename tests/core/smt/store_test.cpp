#include "smt/store.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "base/internal_error.h"
#include "smt/smt_test_support.h"
#include "smt/store_test_access.h"

namespace zol::smt {
namespace {

using testing::get_branch;
using testing::word_with_bits;

TEST(PoisonableLock, ThrowingWritePoisonsEveryLaterAccess) {
  detail::PoisonableLock<int> lock("test lock poisoned", 1);
  EXPECT_EQ(lock.write([](int& v) { return ++v; }).value(), 2);
  EXPECT_THROW((void)lock.write([](int&) -> int { throw std::runtime_error("boom"); }),
               std::runtime_error);
  const TreeResult<int> read = lock.read([](const int& v) { return v; });
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(), "Backend store error: test lock poisoned");
  const TreeResult<void> write = lock.write([](int& v) { v = 5; });
  ASSERT_FALSE(write);
  EXPECT_EQ(write.error(), TreeError::store("test lock poisoned"));
}

// A writer makes room before it changes anything, so running out of memory
// leaves the value as it was and the lock usable.
TEST(PoisonableLock, AllocationFailureDoesNotPoison) {
  detail::PoisonableLock<int> lock("test lock poisoned", 1);
  EXPECT_THROW((void)lock.write([](int&) -> int { throw std::bad_alloc(); }), std::bad_alloc);
  EXPECT_EQ(lock.read([](const int& v) { return v; }).value(), 1);
  EXPECT_EQ(lock.write([](int& v) { return ++v; }).value(), 2);
}

TEST(PoisonableLock, ThrowingReadDoesNotPoison) {
  detail::PoisonableLock<int> lock("test lock poisoned", 1);
  EXPECT_THROW((void)lock.read([](const int&) -> int { throw std::runtime_error("boom"); }),
               std::runtime_error);
  EXPECT_EQ(lock.read([](const int& v) { return v; }).value(), 1);
}

// A value whose moves start to throw after a budget runs out: stands in for
// any failure (such as an allocation failure) while a store map is changed.
struct FragileValue {
  static inline int moves_left = -1;  // negative: unlimited
  static void count_move() {
    if (moves_left == 0) throw std::runtime_error("move failed");
    if (moves_left > 0) --moves_left;
  }
  std::uint64_t n = 0;
  FragileValue() = default;
  explicit FragileValue(std::uint64_t v) : n(v) {}
  FragileValue(const FragileValue&) = default;
  FragileValue& operator=(const FragileValue&) = default;
  FragileValue(FragileValue&& o) : n(o.n) { count_move(); }
  FragileValue& operator=(FragileValue&& o) {
    count_move();
    n = o.n;
    return *this;
  }
};
H256 value_word(const FragileValue& v) { return testing::value_word(testing::TestValue{v.n}); }

TEST(ConcurrentStore, FailedWriteReportsPoisonedLeafMap) {
  SparseMerkleTree<FragileValue> tree;
  const H256 a = word_with_bits({3}), b = word_with_bits({4});
  // Grow the maps first and empty them again, so that the failing insert
  // below does not rehash (absl leaks a half-built table when a rehash throws).
  for (int bit = 10; bit < 16; ++bit) ASSERT_TRUE(tree.update(word_with_bits({bit}), FragileValue(1)));
  for (int bit = 10; bit < 16; ++bit) ASSERT_TRUE(tree.update(word_with_bits({bit}), FragileValue()));
  ASSERT_TRUE(tree.update(a, FragileValue(1)));
  const H256 root = tree.root();

  // The first move builds the leaf entry outside the lock; the second, into
  // the map under the write lock, fails.
  FragileValue::moves_left = 1;
  EXPECT_THROW((void)tree.update(b, FragileValue(2)), std::runtime_error);
  FragileValue::moves_left = -1;
  EXPECT_EQ(tree.root(), root);

  const std::string poisoned = "Backend store error: leaves map lock poisoned";
  const TreeResult<FragileValue> got = tree.get(a);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), poisoned);
  const TreeResult<H256> written = tree.update(b, FragileValue(2));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message(), poisoned);
  EXPECT_EQ(tree.root(), root);
  // Cloning a store that failed mid-write would spread a broken map.
  EXPECT_THROW((void)tree.deep_copy(), InternalError);
  // The branches map was never poisoned.
  EXPECT_TRUE(get_branch(tree.store(), root));
}

}  // namespace
}  // namespace zol::smt

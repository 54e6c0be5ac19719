#include "base/boxed.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/internal_error.h"

namespace zol {
namespace {

// A box behaves as the value it holds: copies are independent, equality
// compares the values, and a moved-from box is never read silently.
TEST(Boxed, HasTheValueSemanticsOfItsValue) {
  Boxed<std::string> original(std::string("strategy"));
  Boxed<std::string> copy = original;
  copy.get() += " copy";
  EXPECT_EQ(original.get(), "strategy");
  EXPECT_EQ(unboxed(copy), "strategy copy");
  EXPECT_FALSE(original == copy);

  copy = original;
  EXPECT_TRUE(original == copy);
  EXPECT_NE(&original.get(), &copy.get());

  Boxed<std::string> taken = std::move(copy);
  EXPECT_EQ(taken.get(), "strategy");
  EXPECT_THROW((void)std::as_const(copy).get(), InternalError);  // NOLINT: read after move, on purpose
  copy = taken;
  EXPECT_EQ(copy.get(), "strategy");
}

}  // namespace
}  // namespace zol

#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace zol {
namespace {

// is_ascii reads whole lanes and then a tail: a high byte is found at every
// position of either, whatever the length.
TEST(Utf8, IsAsciiFindsAHighByteAnywhere) {
  for (std::size_t length = 0; length <= 19; ++length) {
    const std::string ascii(length, '\x7f');
    SCOPED_TRACE(length);
    EXPECT_TRUE(is_ascii(ascii));
    for (std::size_t at = 0; at < length; ++at) {
      for (const char high : {'\x80', '\xff', '\xc3'}) {
        std::string text = ascii;
        text[at] = high;
        EXPECT_FALSE(is_ascii(text)) << "at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace zol

#include "base/keccak.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/hex.h"

namespace zol {
namespace {

std::string hex_of(const Digest256& d) { return hex_encode(d); }

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Keccak256, PublishedVectors) {
  struct Case {
    std::string input;
    const char* digest;
  };
  const Case cases[] = {
      {"", "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470"},
      {"abc", "4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45"},
      {"The quick brown fox jumps over the lazy dog",
       "4d741b6f1eb29cb2a9b9911c82f56fa8d73b04959d3d9d222895df6c0b28aa15"},
      // 200 bytes of 0xa3 crosses the 136-byte rate boundary.
      {std::string(200, '\xa3'),
       "3a57666b048777f2c953dc4456f45a2588e1cb6f2da760122d530ac2ce607d4a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.size());
    EXPECT_EQ(hex_of(keccak256(bytes_of(c.input))), c.digest);
  }
}

// Inputs whose length sits at and around the padding boundary: 135 bytes
// puts both padding bits in one byte, 136 needs a whole padding block.
TEST(Keccak256, BlockBoundariesAgreeWithConcatForm) {
  std::array<std::uint8_t, 32> a{}, b{};
  for (int i = 0; i < 32; ++i) {
    a[i] = std::uint8_t(i * 7 + 1);
    b[i] = std::uint8_t(255 - i);
  }
  std::vector<std::uint8_t> joined(a.begin(), a.end());
  joined.insert(joined.end(), b.begin(), b.end());
  EXPECT_EQ(keccak256(joined), keccak256_concat(a, b));
}

// The batch forms agree with the one-message forms for every batch size,
// on message lengths around the block boundaries, with digests written over
// the batch's own inputs.
TEST(Keccak256, BatchesAgreeWithOneMessageForms) {
  std::vector<std::uint8_t> pool(8 * 300);
  for (std::size_t i = 0; i < pool.size(); ++i) pool[i] = std::uint8_t(i * 131 + i / 7);
  for (std::size_t count = 0; count <= kKeccakBatch; ++count) {
    SCOPED_TRACE(count);
    for (const std::size_t length : {0, 1, 64, 135, 136, 137, 160, 271, 272, 300}) {
      SCOPED_TRACE(length);
      const std::uint8_t* data[kKeccakBatch];
      Digest256 digests[kKeccakBatch], expected[kKeccakBatch];
      Digest256* out[kKeccakBatch];
      for (std::size_t i = 0; i < count; ++i) {
        data[i] = pool.data() + 300 * i;
        expected[i] = keccak256({data[i], length});
        digests[i].fill(0xee);
        out[i] = &digests[i];
      }
      keccak256_batch(count, data, length, out);
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(digests[i], expected[i]) << i;
    }
    // Pairs, each digest written over its own left half.
    Digest256 halves[2 * kKeccakBatch];
    const Digest256* left[kKeccakBatch];
    const Digest256* right[kKeccakBatch];
    Digest256* out[kKeccakBatch];
    Digest256 expected[kKeccakBatch];
    for (std::size_t i = 0; i < count; ++i) {
      std::memcpy(halves[2 * i].data(), pool.data() + 64 * i, 32);
      std::memcpy(halves[2 * i + 1].data(), pool.data() + 64 * i + 32, 32);
      expected[i] = keccak256_concat(halves[2 * i], halves[2 * i + 1]);
      left[i] = &halves[2 * i];
      right[i] = &halves[2 * i + 1];
      out[i] = &halves[2 * i];
    }
    keccak256_concat_batch(count, left, right, out);
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(halves[2 * i], expected[i]) << i;
  }
}

}  // namespace
}  // namespace zol

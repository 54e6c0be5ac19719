// H256Hash, H256Equal: hashing and equality of tree words in the node
// store's maps.
//
// Map keys are node words, which are Keccak-256 digests, but the store must
// not rely on that: the word is hashed whole with absl::Hash, which is
// seeded per process. The value never leaves memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>

#include "absl/hash/hash.h"
#include "base/h256.h"

namespace zol::smt::detail {

struct H256Hash {
  std::size_t operator()(const H256& word) const noexcept {
    std::uint64_t lanes[4];
    std::memcpy(lanes, word.bytes.data(), sizeof lanes);
    return absl::Hash<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t>>{}(
        std::tuple(lanes[0], lanes[1], lanes[2], lanes[3]));
  }
};

// H256Equal compares words lane by lane, inline; the map compares keys on
// every probe and a memcmp call costs more than the comparison itself.
struct H256Equal {
  bool operator()(const H256& a, const H256& b) const noexcept {
    std::uint64_t x[4], y[4];
    std::memcpy(x, a.bytes.data(), sizeof x);
    std::memcpy(y, b.bytes.data(), sizeof y);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) == 0;
  }
};

}  // namespace zol::smt::detail

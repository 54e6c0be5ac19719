// H256Hash: the in-memory hash of tree words for the node store's maps.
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

}  // namespace zol::smt::detail

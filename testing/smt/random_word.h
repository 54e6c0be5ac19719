// A uniformly random tree word, for tests and benchmarks.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>

#include "base/h256.h"

namespace zol::smt::testing {

inline H256 random_word(std::mt19937_64& rng) {
  H256 w;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t x = rng();
    std::memcpy(w.bytes.data() + 8 * i, &x, 8);
  }
  return w;
}

}  // namespace zol::smt::testing

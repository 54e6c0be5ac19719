// What the tree benchmarks store and draw their words from.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>

#include "base/h256.h"

namespace zol::smt::bench {

// The value word is the value itself, so that a write costs only the
// tree's own hashing.
struct BenchValue {
  H256 word;
};
inline H256 value_word(const BenchValue& v) { return v.word; }

inline H256 random_word(std::mt19937_64& rng) {
  H256 w;
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t x = rng();
    std::memcpy(w.bytes.data() + 8 * i, &x, 8);
  }
  return w;
}

// counter_word returns a distinct non-zero word for each n.
inline H256 counter_word(std::uint64_t n) {
  H256 w;
  std::memcpy(w.bytes.data(), &n, 8);
  w.bytes[31] = 1;  // never zero
  return w;
}

}  // namespace zol::smt::bench

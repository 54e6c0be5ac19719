// What the tree benchmarks store and draw their words from.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/h256.h"
#include "smt/random_word.h"

namespace zol::smt::bench {

// The value word is the value itself, so that a write costs only the
// tree's own hashing.
struct BenchValue {
  H256 word;
};
inline H256 value_word(const BenchValue& v) { return v.word; }

using testing::random_word;

// counter_word returns a distinct non-zero word for each n.
inline H256 counter_word(std::uint64_t n) {
  H256 w;
  std::memcpy(w.bytes.data(), &n, 8);
  w.bytes[31] = 1;  // never zero
  return w;
}

}  // namespace zol::smt::bench

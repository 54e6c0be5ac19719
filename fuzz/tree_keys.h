// Keys for the tree fuzz targets, read from the input: random words and
// near neighbours of the previous key (one bit, the low or the high byte
// apart), so that forks appear at every height, deep and shallow.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/h256.h"

namespace fuzz_tree_keys {

using zol::H256;

inline H256 word_from(FuzzedDataProvider& input) {
  H256 w;
  const auto bytes = input.ConsumeBytes<std::uint8_t>(32);
  std::copy(bytes.begin(), bytes.end(), w.bytes.begin());
  return w;
}

inline std::vector<H256> make_keys(FuzzedDataProvider& input) {
  const auto count = input.ConsumeIntegralInRange<std::size_t>(1, 16);
  std::vector<H256> keys;
  while (keys.size() < count && input.remaining_bytes() > 0) {
    H256 key = keys.empty() ? H256{} : keys.back();
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:  // any word
        key = word_from(input);
        break;
      case 1: {  // one bit away from the previous key: a fork at that height
        const auto b = input.ConsumeIntegral<std::uint8_t>();
        key.bytes[b / 8] ^= std::uint8_t(1u << (b % 8));
        break;
      }
      case 2:  // the previous key with a different low byte
        key.bytes[0] = input.ConsumeIntegral<std::uint8_t>();
        break;
      default:  // the previous key with a different high byte
        key.bytes[31] = input.ConsumeIntegral<std::uint8_t>();
        break;
    }
    keys.push_back(key);
  }
  return keys;
}

}  // namespace fuzz_tree_keys

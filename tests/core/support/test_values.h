// Values the core tests write as text, a date or a fill byte, defined once
// for every test file. (The test files compile in unity batches, where two
// file-local helpers of one name would become overloads of each other.)
// Each reads input the test knows to be valid.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "abi/token.h"
#include "base/h256.h"
#include "decimal/parse.h"
#include "decimal/recorded.h"
#include "eip712/domain.h"
#include "primitives/byte_values.h"
#include "primitives/product_symbol.h"
#include "specs/quarter.h"

namespace zol::test_values {

inline decimal::UnscaledI128 amount(std::string_view text) {
  return decimal::UnscaledI128::record(decimal::parse_decimal(text).value());
}

inline primitives::ProductSymbol symbol(std::string_view text) {
  return primitives::parse_product_symbol(text).value();
}

inline primitives::Signature signature(std::string_view text) {
  return primitives::parse_signature(text).value();
}

// trader_address: 21 bytes, the first 0 (an Ethereum address's prefix), the
// other 20 `fill`.
inline primitives::TraderAddress trader_address(std::uint8_t fill) {
  primitives::TraderAddress address;
  address.bytes.fill(fill);
  address.bytes[0] = 0;
  return address;
}

// local_chain: the domain of a local test chain (chain 1, its first
// contract address).
inline eip712::MessageMetadata local_chain() {
  return eip712::parse_message_metadata(1, "0x5fbdb2315678afecb367f032d93f642f64180aa3").value();
}

// at: a UTC instant.
inline specs::Instant at(int y, unsigned m, unsigned d, int h = 0, int mi = 0, int s = 0) {
  using namespace std::chrono;
  return time_point_cast<nanoseconds>(sys_days(year(y) / month(m) / day(d)) + hours(h) +
                                      minutes(mi) + seconds(s));
}

// word_of: a word whose first bytes are `head`, the rest zero.
inline H256 word_of(std::initializer_list<std::uint8_t> head) {
  H256 word;
  std::copy(head.begin(), head.end(), word.bytes.begin());
  return word;
}

// w and concat write ABI encodings word by word.
inline abi::Word w(std::uint64_t value) { return abi::word_of_u64(value); }

inline std::vector<std::uint8_t> concat(std::initializer_list<abi::Word> words) {
  std::vector<std::uint8_t> out;
  for (const abi::Word& word : words) out.insert(out.end(), word.begin(), word.end());
  return out;
}

}  // namespace zol::test_values

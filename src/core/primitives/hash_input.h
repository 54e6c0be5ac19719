// Record hash inputs of the fixed-width byte values.
//
// A record's hash is SipHash-1-3 under the zero key over the concatenation
// of its fields' hash inputs in declaration order. A fixed-width byte field
// contributes its width as an 8-byte little-endian integer followed by its
// bytes.
#pragma once

#include <cstdint>
#include <span>

#include "base/siphash.h"
#include "primitives/byte_values.h"
#include "primitives/product_symbol.h"

namespace zol::primitives {

inline void hash_append_fixed(SipHasher13& hasher, std::span<const std::uint8_t> bytes) {
  hasher.write_u64(bytes.size());
  hasher.write(bytes);
}

inline void hash_append(SipHasher13& hasher, const Bytes21& v) { hash_append_fixed(hasher, v.bytes); }
inline void hash_append(SipHasher13& hasher, const Bytes25& v) { hash_append_fixed(hasher, v.bytes); }
inline void hash_append(SipHasher13& hasher, const ProductSymbol& v) {
  hash_append_fixed(hasher, v.bytes);
}

// record_hash returns the 64-bit record hash of `value`, for any type with a
// hash_append overload found by argument-dependent lookup.
template <class T>
std::uint64_t record_hash(const T& value) {
  SipHasher13 hasher;
  hash_append(hasher, value);
  return hasher.finish();
}

}  // namespace zol::primitives

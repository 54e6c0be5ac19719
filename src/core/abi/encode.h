// The ABI encoder: a token tree as one value of the standard encoding.
//
// A static value is its words in place; a dynamic value (one holding a
// string or an array anywhere) is an offset word 32 followed by the value's
// head and tail, exactly as a standard encoder encodes a single argument.
// Encoding cannot fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "abi/token.h"

namespace zol::abi {

// encoded_size returns the number of bytes encode writes for `value`.
std::size_t encoded_size(TokenRef value);

// encode_into writes the encoding of `value` to `out`, whose size must be
// encoded_size(value) (InternalError otherwise).
void encode_into(TokenRef value, std::span<std::uint8_t> out);

// encode returns the encoding of `value` in a new buffer.
std::vector<std::uint8_t> encode(TokenRef value);

}  // namespace zol::abi

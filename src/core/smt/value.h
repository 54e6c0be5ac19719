// TreeValue: what the sparse Merkle tree asks of the values it stores.
//
// The tree never looks inside a value. It needs to copy it, to produce the
// empty value (`V{}`, which a write uses to delete a key and a read returns
// for an absent key) and to reduce it to a 32-byte value word through
// `value_word(v)`, found by argument-dependent lookup. The word must be zero
// exactly for the empty value: a zero word is how the tree recognises a
// deletion, and a non-empty value with a zero word would silently vanish.
#pragma once

#include <concepts>

#include "base/h256.h"

namespace zol::smt {

template <class V>
concept TreeValue = std::copyable<V> && std::default_initializable<V> && requires(const V& v) {
  { value_word(v) } -> std::same_as<H256>;
};

}  // namespace zol::smt

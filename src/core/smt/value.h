// TreeValue: what the sparse Merkle tree asks of the values it stores.
//
// The tree never looks inside a value. It needs to copy it, to produce the
// empty value (`V{}`, which a write uses to delete a key and a read returns
// for an absent key) and to reduce it to a 32-byte value word through
// `value_word(v)`, found by argument-dependent lookup. The word must be zero
// exactly for the empty value: a zero word is how the tree recognises a
// deletion, and a non-empty value with a zero word would silently vanish.
//
// A value type may also offer `value_words(values, words)`, setting
// words[i] = value_word(*values[i]) for up to kKeccakBatch values at once,
// so that bulk paths hash several values' words together.
#pragma once

#include <concepts>
#include <cstddef>
#include <span>

#include "base/h256.h"
#include "base/keccak.h"

namespace zol::smt {

template <class V>
concept TreeValue = std::copyable<V> && std::default_initializable<V> && requires(const V& v) {
  { value_word(v) } -> std::same_as<H256>;
};

template <class V>
concept BatchValueWords = requires(std::span<const V* const> values, std::span<H256> words) {
  value_words(values, words);
};

// words_of sets words[i] to the value word of *values[i], through the
// value type's batch hook where it has one.
template <TreeValue V>
void words_of(std::span<const V* const> values, std::span<H256> words) {
  if constexpr (BatchValueWords<V>) {
    value_words(values, words);
  } else {
    for (std::size_t i = 0; i < values.size(); ++i) words[i] = value_word(*values[i]);
  }
}

}  // namespace zol::smt

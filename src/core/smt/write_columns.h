// WriteColumns: a batch of tree writes held as two columns, the keys and the
// values; write i puts value i under key i, in that order (a later write for
// a key replaces an earlier one, V{} deletes).
//
// The values' column is laid out as the store keeps its values, and a bulk
// build (SparseMerkleTree::from_columns) takes it over as its store's value
// arena. A caller whose values live elsewhere (objects of another language,
// records read from a file) then copies each value once, into the place
// where the tree keeps it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/h256.h"
#include "smt/store.h"
#include "smt/value.h"

namespace zol::smt {

template <TreeValue V>
class WriteColumns {
 public:
  // From this many writes on, half of the values are made on another core.
  static constexpr std::size_t kSharedFrom = std::size_t{1} << 15;

  WriteColumns() = default;
  // WriteColumns(keys, make): write i puts make(i), a V, under keys[i].
  // make(i) is called once for each i: on the calling thread from the last
  // i down, and from kSharedFrom writes on only down to size / 2, while
  // another core makes the first half from 0 up. It must raise no log event
  // there. When make throws or memory runs out, what was made is destroyed
  // and the exception passes on (the calling thread's first).
  template <class Make>
  WriteColumns(std::vector<H256> keys, const Make& make) : keys_(std::move(keys)) {
    values_.append_in_halves(keys_.size(), kSharedFrom, make);
  }

  std::size_t size() const { return keys_.size(); }
  const H256& key(std::size_t i) const { return keys_[i]; }
  const V& value(std::size_t i) const { return values_[std::uint32_t(i)]; }

 private:
  friend class SparseMerkleTree<V>;

  std::vector<H256> keys_;
  detail::ValueArena<V> values_;
};

}  // namespace zol::smt

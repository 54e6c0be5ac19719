// Node hashing of the sparse Merkle tree.
//
// A leaf hashes its key with its value word; an inner node hashes its two
// children. Zero stands for an empty subtree on both levels, and merging with
// an empty subtree passes the other side through unchanged, so only the
// forks where two non-empty subtrees meet ever cost a Keccak-256 call.
// Neither height nor position enters a hash.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/h256.h"
#include "base/keccak.h"

namespace zol::smt {

// hash_leaf returns zero when `value_word` is zero, otherwise Keccak-256 of
// the 32 bytes of `key` followed by the 32 bytes of `value_word`.
H256 hash_leaf(const H256& key, const H256& value_word);

// merge returns `right` when `left` is zero, `left` when `right` is zero,
// otherwise Keccak-256 of `left` followed by `right`.
H256 merge(const H256& left, const H256& right);

// hash_by_rank makes the Keccak-256 calls of new forks eight at a time.
// Each fork of `forks` has a `rank` above that of any child of it among
// them (one more than its higher child's, counting leaves as 0), so that
// hashing rank by rank hashes every fork's children before it.
// `add(hashes, fork)` queues the fork's call in `hashes` (a PairHashes).
template <class Fork, class Add>
void hash_by_rank(std::span<Fork> forks, const Add& add);

// How many new forks wait before they are hashed: enough that each rank
// fills batches of eight, few enough that their slots are still in cache.
inline constexpr std::size_t kWaitingForks = 4096;

// PairHashes collects Keccak-256 calls over two words (a leaf's key and
// value word, a fork's children, both non-zero) and makes them eight at a
// time (keccak256_concat_batch), several times faster than one by one. A
// call's words must stay in place until the batch is flushed, and its
// output may only be one of its own two words. Flush before reading any
// output.
class PairHashes {
 public:
  void add(const H256& left, const H256& right, H256& out) {
    left_[count_] = &left.bytes;
    right_[count_] = &right.bytes;
    out_[count_] = &out.bytes;
    if (++count_ == kKeccakBatch) flush();
  }
  void flush() {
    keccak256_concat_batch(count_, left_, right_, out_);
    count_ = 0;
  }

 private:
  std::size_t count_ = 0;
  const Digest256* left_[kKeccakBatch];
  const Digest256* right_[kKeccakBatch];
  Digest256* out_[kKeccakBatch];
};

template <class Fork, class Add>
void hash_by_rank(std::span<Fork> forks, const Add& add) {
  if (forks.empty()) return;
  auto low = forks.front().rank, high = low;
  for (const Fork& fork : forks) {
    low = std::min(low, fork.rank);
    high = std::max(high, fork.rank);
  }
  PairHashes hashes;
  for (std::uint32_t rank = low; rank <= high; ++rank) {
    for (Fork& fork : forks)
      if (fork.rank == rank) add(hashes, fork);
    hashes.flush();
  }
}

}  // namespace zol::smt

#include "smt/detail/bulk_build.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <thread>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/internal_error.h"
#include "base/parallel.h"
#include "smt/hashing.h"

namespace zol::smt::detail {
namespace {

// ForkHashes hashes the words of new forks eight at a time. A fork waits
// with its rank (0 for a leaf, one more than its higher child) until a few
// thousand wait; they are then hashed rank by rank (hash_by_rank). Forks
// arrive children first, so whatever waits can be hashed at any time, and
// the recent forks' slots are still in cache.
class ForkHashes {
 public:
  explicit ForkHashes(NodeTable& table) : table_(table) { waiting_.reserve(kWaitingForks); }

  void add(std::uint32_t slot, std::uint32_t left, std::uint32_t right, std::uint16_t rank) {
    waiting_.push_back({slot, left, right, rank});
    if (waiting_.size() == kWaitingForks) flush();
  }

  void flush() {
    hash_by_rank(std::span(waiting_), [this](PairHashes& hashes, const Waiting& fork) {
      hashes.add(table_[fork.left].word, table_[fork.right].word, table_.mutable_slot(fork.slot).word);
    });
    waiting_.clear();
  }

 private:
  struct Waiting {
    std::uint32_t slot, left, right;
    std::uint16_t rank;
  };
  NodeTable& table_;
  std::vector<Waiting> waiting_;
};

class Builder {
 public:
  // `leaves_before` is empty when no write deletes: each write is a leaf.
  Builder(NodeTable& table, std::span<const BatchWrite> writes,
          std::vector<std::uint32_t> leaves_before)
      : table_(table), writes_(writes), leaves_before_(std::move(leaves_before)) {}

  // A subtree built, its fork words perhaps still waiting in a ForkHashes.
  struct Built {
    std::uint32_t slot;    // kNoSlot for an empty subtree
    std::uint32_t latest;  // the write with the highest seq under it
    std::uint16_t rank;    // 0 for a leaf, see ForkHashes
  };

  // What a subtree built beside another leaves for afterwards: entering
  // its leaves in the table's index and its Pairs in the table's counts
  // touch state the two share. Its slots, words and links it writes itself.
  struct Deferred {
    // Leaf slots by the half of the index where their word's entry has its
    // home (NodeTable::index_half), so that each core enters only its own.
    std::array<std::vector<std::uint32_t>, 2> leaves;
    std::size_t pairs = 0;
  };

  // build_shared builds the subtree over writes [begin, end) like build,
  // with its two halves on two cores when both are large: each half on a
  // thread of its own, deferring what touches shared state, which is then
  // done on this thread. A thread that cannot be started leaves its half
  // to this thread. Every fork word is hashed when it returns.
  Built build_shared(std::size_t begin, std::size_t end, std::uint32_t base) {
    constexpr std::size_t kMinWritesPerHalf = 16384;
    const auto build_hashed = [&](std::size_t from, std::size_t to, std::uint32_t at,
                                  Deferred* deferred) {
      ForkHashes hashes(table_);
      const Built built = build(from, to, at, deferred, hashes);
      hashes.flush();
      return built;
    };
    if (parallel_cores() < 2 || end - begin < 2 * kMinWritesPerHalf)
      return build_hashed(begin, end, base, nullptr);
    const Split split = split_of(begin, end);
    if (split.mid - begin < kMinWritesPerHalf || end - split.mid < kMinWritesPerHalf)
      return build_hashed(begin, end, base, nullptr);
    // Each list of leaves is made about as long as it needs (a hash sends
    // half the words, give or take a few hundred, to each half of the
    // index): grown by doubling it could take twice that at the build's
    // memory peak.
    Deferred left_deferred, right_deferred;
    for (auto& [deferred, count] : {std::pair{&left_deferred, leaves(begin, split.mid)},
                                    std::pair{&right_deferred, leaves(split.mid, end)}})
      for (std::vector<std::uint32_t>& list : deferred->leaves) list.reserve(count / 2 + count / 32 + 1024);
    Built left{}, right{};
    // A half that fails (out of memory) hands its exception to this thread,
    // which raises it once both halves are done.
    std::exception_ptr left_failure, right_failure;
    const auto build_left = [&]() noexcept {
      try {
        left = build_hashed(begin, split.mid, base, &left_deferred);
      } catch (...) {
        left_failure = std::current_exception();
      }
    };
    std::optional<std::thread> helper;
    try {
      helper.emplace(build_left);
    } catch (...) {
      build_left();  // no thread: this one builds both halves
    }
    try {
      right = build_hashed(split.mid, end, base + slots(begin, split.mid), &right_deferred);
    } catch (...) {
      right_failure = std::current_exception();
    }
    if (helper) helper->join();
    if (left_failure) std::rethrow_exception(left_failure);
    if (right_failure) std::rethrow_exception(right_failure);
    for (const Deferred* deferred : {&left_deferred, &right_deferred}) {
      table_.add_new_leaves(deferred->leaves[0], deferred->leaves[1]);
      table_.count_new_pairs(deferred->pairs);
    }
    ForkHashes top(table_);
    const Built joined = join(begin, end, base, split, left, right, nullptr, top);
    top.flush();
    return joined;
  }

  // build fills the slots of the subtree over writes [begin, end), whose
  // keys agree above the bit where the ends differ, from slot `base` on;
  // the recursion depth is bounded by the 256 key bits. With `deferred`, the
  // index entries and Pair counts are left there for later. Fork words are
  // left to `hashes`.
  Built build(std::size_t begin, std::size_t end, std::uint32_t base, Deferred* deferred,
              ForkHashes& hashes) {
    if (end - begin == 1) {
      // Leaves come in write order, their index entries at random: the
      // entry of a leaf a few ahead starts loading while this one is added
      // (a deferred leaf enters the index later, in add_new_leaves).
      constexpr std::size_t kAhead = 8;
      if (deferred == nullptr && begin + kAhead < writes_.size())
        table_.prefetch(writes_[begin + kAhead].word);
      const BatchWrite& w = writes_[begin];
      if (w.word.is_zero()) return Built{kNoSlot, std::uint32_t(begin), 0};
      table_.clear_new_slot(base);
      NodeSlot& slot = table_.mutable_slot(base);
      slot.word = w.word;
      slot.key = w.key;
      slot.left = w.seq;
      if (deferred != nullptr) deferred->leaves[table_.index_half(w.word)].push_back(base);
      else table_.add_leaf_flags(base, kLeafEntry | kSingleEntry);
      return Built{base, std::uint32_t(begin), 0};
    }
    const Split split = split_of(begin, end);
    const Built left = build(begin, split.mid, base, deferred, hashes);
    const Built right = build(split.mid, end, base + slots(begin, split.mid), deferred, hashes);
    return join(begin, end, base, split, left, right, deferred, hashes);
  }

 private:
  // Split: where the writes [begin, end) part at their top fork.
  struct Split {
    std::size_t mid;  // the first write whose bit `top` is set
    std::uint8_t top;
  };

  Split split_of(std::size_t begin, std::size_t end) const {
    const std::uint8_t top = writes_[begin].key.fork_height(writes_[end - 1].key);
    const auto first = writes_.begin();
    const auto mid = std::size_t(
        std::partition_point(first + std::ptrdiff_t(begin), first + std::ptrdiff_t(end),
                             [top](const BatchWrite& w) { return !w.key.get_bit(top); }) -
        first);
    return Split{mid, top};
  }

  // join makes the fork over two built halves, its word left to `hashes`,
  // or passes the one that is not empty through.
  Built join(std::size_t begin, std::size_t end, std::uint32_t base, const Split& split,
             const Built& left, const Built& right, Deferred* deferred, ForkHashes& hashes) {
    const std::uint32_t latest =
        writes_[right.latest].seq > writes_[left.latest].seq ? right.latest : left.latest;
    if (left.slot == kNoSlot) return Built{right.slot, latest, right.rank};
    if (right.slot == kNoSlot) return Built{left.slot, latest, left.rank};
    const std::uint32_t s = base + slots(begin, split.mid) + slots(split.mid, end);
    const auto rank = std::uint16_t(std::max(left.rank, right.rank) + 1);
    table_.clear_new_slot(s);
    hashes.add(s, left.slot, right.slot, rank);
    if (deferred != nullptr) {
      table_.link_new_pair(s, split.top, writes_[latest].key, left.slot, right.slot);
      ++deferred->pairs;
    } else {
      table_.set_pair(s, split.top, writes_[latest].key, left.slot, right.slot);
    }
    return Built{s, latest, rank};
  }

  // leaves returns the leaves of the subtree over writes [begin, end).
  std::uint32_t leaves(std::size_t begin, std::size_t end) const {
    return std::uint32_t(leaves_before_.empty() ? end - begin
                                                : leaves_before_[end] - leaves_before_[begin]);
  }

  // slots returns the slots of the subtree over writes [begin, end): its
  // leaves and one fork fewer, none when every write deletes.
  std::uint32_t slots(std::size_t begin, std::size_t end) const {
    const std::uint32_t count = leaves(begin, end);
    return count == 0 ? 0 : 2 * count - 1;
  }

  NodeTable& table_;
  std::span<const BatchWrite> writes_;
  std::vector<std::uint32_t> leaves_before_;  // [i]: non-empty leaves among writes [0, i)
};

}  // namespace

BatchRoot build_new_table(NodeTable& table, std::span<const BatchWrite> writes) {
  internal_check(table.slot_end() == 0, "a bulk build fills a new table");
  if (writes.empty()) return BatchRoot{H256{}, kNoSlot};
  // The leaves before each write are counted only when some write deletes
  // (at 10^7 writes, the count takes 40 MB at the build's memory peak).
  std::vector<std::uint32_t> leaves_before;
  const bool deletes = std::any_of(writes.begin(), writes.end(),
                                   [](const BatchWrite& w) { return w.word.is_zero(); });
  if (deletes) {
    leaves_before.assign(writes.size() + 1, 0);
    for (std::size_t i = 0; i < writes.size(); ++i)
      leaves_before[i + 1] = leaves_before[i] + (writes[i].word.is_zero() ? 0 : 1);
  }
  const auto leaves = std::uint32_t(deletes ? leaves_before.back() : writes.size());
  if (leaves == 0) return BatchRoot{H256{}, kNoSlot};
  table.reserve(2 * std::size_t(leaves) - 1, leaves);
  const std::uint32_t first = table.append_unset_slots(2 * std::size_t(leaves) - 1);
  Builder builder(table, writes, std::move(leaves_before));
  const Builder::Built root = builder.build_shared(0, writes.size(), first);
  return BatchRoot{table[root.slot].word, root.slot};
}

}  // namespace zol::smt::detail

#include "smt/detail/bulk_build.h"

#include <algorithm>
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

class Builder {
 public:
  Builder(NodeTable& table, std::span<const BatchWrite> writes,
          std::span<const std::uint32_t> value_indices, std::vector<std::uint32_t> leaves_before)
      : table_(table),
        writes_(writes),
        value_indices_(value_indices),
        leaves_before_(std::move(leaves_before)) {}

  struct Built {
    H256 word;
    std::uint32_t slot;    // kNoSlot for an empty subtree
    std::uint32_t latest;  // the write with the highest seq under it
  };

  // What a subtree built beside another leaves for afterwards: entering
  // its leaves in the table's index and its Pairs in the table's counts
  // touch state the two share. Its slots and words it writes itself.
  struct Deferred {
    struct PairEntry {
      std::uint32_t slot, left, right, latest;
      std::uint8_t height;
    };
    std::vector<std::uint32_t> leaves;
    std::vector<PairEntry> pairs;
  };

  // build_shared builds the subtree over writes [begin, end) like build,
  // with its two halves on two cores when both are large: each half on a
  // thread of its own, deferring what touches shared state, which is then
  // done on this thread. A thread that cannot be started leaves its half
  // to this thread.
  Built build_shared(std::size_t begin, std::size_t end, std::uint32_t base) {
    constexpr std::size_t kMinWritesPerHalf = 16384;
    if (parallel_cores() < 2 || end - begin < 2 * kMinWritesPerHalf)
      return build(begin, end, base, nullptr);
    const Split split = split_of(begin, end);
    if (split.mid - begin < kMinWritesPerHalf || end - split.mid < kMinWritesPerHalf)
      return build(begin, end, base, nullptr);
    Deferred left_deferred, right_deferred;
    Built left{}, right{};
    // A half that fails (out of memory) hands its exception to this thread,
    // which raises it once both halves are done.
    std::exception_ptr left_failure, right_failure;
    const auto build_left = [&]() noexcept {
      try {
        left = build(begin, split.mid, base, &left_deferred);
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
      right = build(split.mid, end, base + slots(begin, split.mid), &right_deferred);
    } catch (...) {
      right_failure = std::current_exception();
    }
    if (helper) helper->join();
    if (left_failure) std::rethrow_exception(left_failure);
    if (right_failure) std::rethrow_exception(right_failure);
    for (const Deferred* deferred : {&left_deferred, &right_deferred}) {
      for (std::uint32_t leaf : deferred->leaves)
        table_.add_leaf_flags(leaf, kLeafEntry | kSingleEntry);
      for (const Deferred::PairEntry& pair : deferred->pairs)
        table_.set_pair(pair.slot, pair.height, writes_[pair.latest].key, pair.left, pair.right);
    }
    return join(begin, end, base, split, left, right, nullptr);
  }

  // build fills the slots of the subtree over writes [begin, end), whose
  // keys agree above the bit where the ends differ, from slot `base` on;
  // the recursion depth is bounded by the 256 key bits. With `deferred`, the
  // index entries and Pair counts are left there for later.
  Built build(std::size_t begin, std::size_t end, std::uint32_t base, Deferred* deferred) {
    if (end - begin == 1) {
      // Leaves come in write order, their index entries at random: the
      // entry of a leaf a few ahead starts loading while this one is added.
      constexpr std::size_t kAhead = 8;
      if (begin + kAhead < writes_.size()) table_.prefetch(writes_[begin + kAhead].word);
      const BatchWrite& w = writes_[begin];
      if (w.word.is_zero()) return Built{H256{}, kNoSlot, std::uint32_t(begin)};
      NodeSlot& slot = table_[base];
      slot.word = w.word;
      slot.key = w.key;
      slot.left = value_indices_[begin];
      if (deferred != nullptr) deferred->leaves.push_back(base);
      else table_.add_leaf_flags(base, kLeafEntry | kSingleEntry);
      return Built{w.word, base, std::uint32_t(begin)};
    }
    const Split split = split_of(begin, end);
    const Built left = build(begin, split.mid, base, deferred);
    const Built right = build(split.mid, end, base + slots(begin, split.mid), deferred);
    return join(begin, end, base, split, left, right, deferred);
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

  // join makes the fork over two built halves, or passes the one that is
  // not empty through.
  Built join(std::size_t begin, std::size_t end, std::uint32_t base, const Split& split,
             const Built& left, const Built& right, Deferred* deferred) {
    const std::uint32_t latest =
        writes_[right.latest].seq > writes_[left.latest].seq ? right.latest : left.latest;
    if (left.slot == kNoSlot) return Built{right.word, right.slot, latest};
    if (right.slot == kNoSlot) return Built{left.word, left.slot, latest};
    const std::uint32_t s = base + slots(begin, split.mid) + slots(split.mid, end);
    const H256 word = merge(left.word, right.word);
    table_[s].word = word;
    if (deferred != nullptr)
      deferred->pairs.push_back({s, left.slot, right.slot, latest, split.top});
    else
      table_.set_pair(s, split.top, writes_[latest].key, left.slot, right.slot);
    return Built{word, s, latest};
  }


  // slots returns the slots of the subtree over writes [begin, end): its
  // leaves and one fork fewer, none when every write deletes.
  std::uint32_t slots(std::size_t begin, std::size_t end) const {
    const std::uint32_t leaves = leaves_before_[end] - leaves_before_[begin];
    return leaves == 0 ? 0 : 2 * leaves - 1;
  }

  NodeTable& table_;
  std::span<const BatchWrite> writes_;
  std::span<const std::uint32_t> value_indices_;
  std::vector<std::uint32_t> leaves_before_;  // [i]: non-empty leaves among writes [0, i)
};

}  // namespace

BatchRoot build_new_table(NodeTable& table, std::span<const BatchWrite> writes,
                          std::span<const std::uint32_t> value_indices) {
  internal_check(table.slot_end() == 0, "a bulk build fills a new table");
  internal_check(value_indices.size() == writes.size(), "one value index per write");
  if (writes.empty()) return BatchRoot{H256{}, kNoSlot};
  std::vector<std::uint32_t> leaves_before(writes.size() + 1, 0);
  for (std::size_t i = 0; i < writes.size(); ++i)
    leaves_before[i + 1] = leaves_before[i] + (writes[i].word.is_zero() ? 0 : 1);
  const std::uint32_t leaves = leaves_before.back();
  if (leaves == 0) return BatchRoot{H256{}, kNoSlot};
  table.reserve(2 * std::size_t(leaves) - 1, leaves);
  const std::uint32_t first = table.append_bare_slots(2 * std::size_t(leaves) - 1);
  Builder builder(table, writes, value_indices, std::move(leaves_before));
  const Builder::Built root = builder.build_shared(0, writes.size(), first);
  return BatchRoot{root.word, root.slot};
}

}  // namespace zol::smt::detail

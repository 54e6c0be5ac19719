#include "smt/detail/bulk_build.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/internal_error.h"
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

  // build fills the slots of the subtree over writes [begin, end), whose
  // keys agree above the bit where the ends differ, from slot `base` on;
  // the recursion depth is bounded by the 256 key bits.
  Built build(std::size_t begin, std::size_t end, std::uint32_t base) {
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
      table_.add_leaf_flags(base, kLeafEntry | kSingleEntry);
      return Built{w.word, base, std::uint32_t(begin)};
    }
    const std::uint8_t top = writes_[begin].key.fork_height(writes_[end - 1].key);
    const auto first = writes_.begin();
    const auto mid = std::size_t(
        std::partition_point(first + std::ptrdiff_t(begin), first + std::ptrdiff_t(end),
                             [top](const BatchWrite& w) { return !w.key.get_bit(top); }) -
        first);
    const std::uint32_t left_slots = slots(begin, mid);
    const Built left = build(begin, mid, base);
    const Built right = build(mid, end, base + left_slots);
    const std::uint32_t latest =
        writes_[right.latest].seq > writes_[left.latest].seq ? right.latest : left.latest;
    if (left.slot == kNoSlot) return Built{right.word, right.slot, latest};
    if (right.slot == kNoSlot) return Built{left.word, left.slot, latest};
    const std::uint32_t s = base + left_slots + slots(mid, end);
    const H256 word = merge(left.word, right.word);
    table_[s].word = word;
    table_.set_pair(s, top, writes_[latest].key, left.slot, right.slot);
    return Built{word, s, latest};
  }

 private:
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
  const Builder::Built root = builder.build(0, writes.size(), first);
  return BatchRoot{root.word, root.slot};
}

}  // namespace zol::smt::detail

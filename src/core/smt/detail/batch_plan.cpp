#include "smt/detail/batch_plan.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "base/internal_error.h"
#include "base/parallel.h"
#include "smt/hashing.h"

namespace zol::smt::detail {

TreeResult<void> BatchPlan::plan(const NodeTable& table, const H256& root, std::uint32_t root_slot,
                                 std::span<const BatchWrite> writes) {
  table_ = &table;
  writes_ = writes;
  forks_.reserve(writes.size());
  std::uint32_t slot = kNoSlot;
  if (!root.is_zero()) {
    slot = table.locate(root, root_slot);
    if (slot == kNoSlot) return std::unexpected(TreeError::missing_branch(root));
  }
  // Fork heights are at most 255, so 256 bounds the root's region.
  TreeResult<Outcome> outcome = merge_into(slot, Range{0, writes.size()}, 256);
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  hash_waiting();
  root_ = *outcome;
  // commit may take over a stale leaf entry per new leaf (see commit).
  dropped_.reserve(dropped_.size() + new_leaves_);
  leaf_slots_.assign(writes.size(), kNoSlot);
  return {};
}

// merge_into returns what `range` makes of the subtree at `slot` (kNoSlot:
// empty). The subtree and the keys of `range` agree on every bit from
// `limit` up; `limit` falls with every call, which bounds the recursion by
// 257 calls.
TreeResult<BatchPlan::Outcome> BatchPlan::merge_into(std::uint32_t slot, Range range,
                                                     unsigned limit) {
  if (range.empty()) return kept(slot);
  if (slot == kNoSlot) return build(range);
  const NodeSlot& node = (*table_)[slot];
  if (node.flags & kPairEntry) {
    const std::uint8_t top = std::max(node.fork_height, reach(node.key, range));
    internal_check(top < limit, "fork heights fall along every path of the store");
    if (top != node.fork_height) return merge_around(slot, node.key, range, top);
    // The batch reaches into one side of this fork or both: the fork is
    // rebuilt, taking the key of the batch's latest write under it, in its
    // own slot; or it goes, when one side ends empty.
    const auto [left, right] = split(range, top);
    const std::uint32_t left_slot = node.left, right_slot = node.right;
    TreeResult<Outcome> l = Outcome{};
    TreeResult<Outcome> r = Outcome{};
    if (may_share_ && std::min(left.end - left.begin, right.end - right.begin) >= kSharedHalf) {
      merge_halves(left_slot, left, right_slot, right, top, l, r);
    } else {
      l = merge_into(left_slot, left, top);
      if (l) r = merge_into(right_slot, right, top);
    }
    if (!l) return l;
    if (!r) return r;
    const bool stays = l->child.made != Made::kNothing && r->child.made != Made::kNothing;
    const Outcome joined = join(top, *l, *r);
    if (stays) {
      forks_.back().reuse = slot;
    } else {
      cleared_.push_back(slot);
    }
    return joined;
  }
  if (!(node.flags & kSingleEntry)) return std::unexpected(TreeError::missing_branch(node.word));
  if (range.end - range.begin == 1 && writes_[range.begin].key == node.key) {
    removed_.push_back(slot);
    if (node.flags & kLeafEntry) dropped_.push_back(node.left);
    return build(range);
  }
  const std::uint8_t top = reach(node.key, range);
  internal_check(top < limit, "a leaf lies in the region of the fork above it");
  return merge_around(slot, node.key, range, top);
}

// merge_halves sets `l` and `r` as merge_into of the two halves in turn
// would, the right half worked out on another core by a plan of its own,
// whose forks and lists then follow this plan's. So the plan ends as it would
// on one core, and so do its failures: the left half's error or exception
// comes first, the right half's counts only when the left half succeeded.
void BatchPlan::merge_halves(std::uint32_t left_slot, Range left, std::uint32_t right_slot,
                             Range right, unsigned limit, TreeResult<Outcome>& l,
                             TreeResult<Outcome>& r) {
  may_share_ = false;
  BatchPlan other;
  other.table_ = table_;
  other.writes_ = writes_;
  std::exception_ptr right_failure;
  run_beside(
      [&] {
        try {
          other.forks_.reserve(right.end - right.begin);
          r = other.merge_into(right_slot, right, limit);
          other.hash_waiting();
        } catch (...) {
          right_failure = std::current_exception();
        }
      },
      [&] { l = merge_into(left_slot, left, limit); });
  if (!l) return;
  if (right_failure) std::rethrow_exception(right_failure);
  if (!r) return;
  // Both halves' forks have their words; those appended keep theirs.
  hash_waiting();
  const auto offset = std::uint32_t(forks_.size());
  const auto shift = [offset](Child& child) {
    if (child.made == Made::kFork) child.ref += offset;
  };
  forks_.reserve(forks_.size() + other.forks_.size());
  for (Fork fork : other.forks_) {
    shift(fork.left);
    shift(fork.right);
    forks_.push_back(fork);
  }
  shift(r->child);
  hashed_ = forks_.size();
  cleared_.insert(cleared_.end(), other.cleared_.begin(), other.cleared_.end());
  removed_.insert(removed_.end(), other.removed_.begin(), other.removed_.end());
  dropped_.insert(dropped_.end(), other.dropped_.begin(), other.dropped_.end());
  new_leaves_ += other.new_leaves_;
}

// merge_around handles a subtree (at `slot`, whose keys agree with `key`
// from `top` up) that the batch's keys leave at `top`, above the subtree's
// own fork: a fork at `top` joins it, merged with the writes on its side,
// to the subtree the other writes build.
TreeResult<BatchPlan::Outcome> BatchPlan::merge_around(std::uint32_t slot, const H256& key,
                                                       Range range, std::uint8_t top) {
  const auto [left, right] = split(range, top);
  if (key.get_bit(top)) {
    TreeResult<Outcome> r = merge_into(slot, right, top);
    if (!r) return r;
    return join(top, build(left), *r);
  }
  TreeResult<Outcome> l = merge_into(slot, left, top);
  if (!l) return l;
  return join(top, *l, build(right));
}

BatchPlan::Outcome BatchPlan::build(Range range) {
  if (range.empty()) return Outcome{Child{0, Made::kNothing}, kNoWrite};
  if (range.end - range.begin == 1) {
    const auto w = std::uint32_t(range.begin);
    if (writes_[w].word.is_zero()) return Outcome{Child{0, Made::kNothing}, w};
    ++new_leaves_;
    return Outcome{Child{w, Made::kLeaf}, w};
  }
  // Distinct sorted keys: the ends differ, and highest where any two do.
  const std::uint8_t top = writes_[range.begin].key.fork_height(writes_[range.end - 1].key);
  const auto [left, right] = split(range, top);
  return join(top, build(left), build(right));
}

BatchPlan::Outcome BatchPlan::join(std::uint8_t height, const Outcome& left, const Outcome& right) {
  std::uint32_t latest = left.latest;
  if (latest == kNoWrite ||
      (right.latest != kNoWrite && writes_[right.latest].seq > writes_[latest].seq))
    latest = right.latest;
  if (left.child.made == Made::kNothing) return Outcome{right.child, latest};
  if (right.child.made == Made::kNothing) return Outcome{left.child, latest};
  internal_check(latest != kNoWrite, "a new fork lies over a write of the batch");
  const auto rank_of = [this](Child child) -> std::uint16_t {
    return child.made == Made::kFork ? forks_[child.ref].rank : 0;
  };
  const auto rank = std::uint16_t(std::max(rank_of(left.child), rank_of(right.child)) + 1);
  forks_.push_back(
      Fork{H256{}, left.child, right.child, latest, kNoSlot, kNoSlot, rank, height});
  if (forks_.size() - hashed_ >= kWaitingForks) hash_waiting();
  return Outcome{Child{std::uint32_t(forks_.size() - 1), Made::kFork}, latest};
}

void BatchPlan::hash_waiting() {
  hash_by_rank(std::span(forks_).subspan(hashed_), [this](PairHashes& hashes, Fork& fork) {
    hashes.add(word_of(fork.left), word_of(fork.right), fork.word);
  });
  hashed_ = forks_.size();
}

BatchPlan::Outcome BatchPlan::kept(std::uint32_t slot) {
  if (slot == kNoSlot) return Outcome{Child{0, Made::kNothing}, kNoWrite};
  return Outcome{Child{slot, Made::kKept}, kNoWrite};
}

std::pair<BatchPlan::Range, BatchPlan::Range> BatchPlan::split(Range range,
                                                               std::uint8_t height) const {
  const auto begin = writes_.begin() + std::ptrdiff_t(range.begin);
  const auto end = writes_.begin() + std::ptrdiff_t(range.end);
  const auto mid = std::partition_point(
      begin, end, [height](const BatchWrite& w) { return !w.key.get_bit(height); });
  const auto at = std::size_t(mid - writes_.begin());
  return {Range{range.begin, at}, Range{at, range.end}};
}

std::uint8_t BatchPlan::reach(const H256& key, Range range) const {
  return std::max(key.fork_height(writes_[range.begin].key),
                  key.fork_height(writes_[range.end - 1].key));
}

const H256& BatchPlan::word_of(Child child) const {
  static const H256 kZero{};
  switch (child.made) {
    case Made::kKept: return (*table_)[child.ref].word;
    case Made::kLeaf: return writes_[child.ref].word;
    case Made::kFork: return forks_[child.ref].word;
    case Made::kNothing: break;
  }
  return kZero;
}

std::uint32_t BatchPlan::slot_of(Child child) const {
  switch (child.made) {
    case Made::kKept: return child.ref;
    case Made::kLeaf: return leaf_slots_[child.ref];
    case Made::kFork: return forks_[child.ref].slot;
    case Made::kNothing: break;
  }
  return kNoSlot;
}

void BatchPlan::reserve(NodeTable& table) const {
  std::size_t new_forks = 0;
  for (const Fork& fork : forks_) new_forks += fork.reuse == kNoSlot;
  // The existing slots commit may change: each removed leaf, each write's
  // leaf slot, each fork's slot with its new and its old children, each
  // cleared Pair with its children.
  const std::size_t changed =
      removed_.size() + writes_.size() + 5 * forks_.size() + 3 * cleared_.size();
  table.reserve(new_leaves_ + new_forks, new_leaves_, changed);
}

BatchRoot BatchPlan::commit(NodeTable& table, std::span<const std::uint32_t> value_indices) {
  internal_check(&table == table_ && value_indices.size() == writes_.size(),
                 "commit follows plan on the same table");
  // The Pairs that go are cleared last, once the new forks name the kept
  // subtrees below them, so that no kept subtree is freed on the way.
  for (const std::uint32_t s : removed_) {
    table.remove_leaf_flags(s, kLeafEntry | kSingleEntry);
    table.release(s);
  }
  // Commit touches slots and index lines all over the table; each loop
  // starts loading those of the step kAhead on.
  constexpr std::size_t kAhead = 8;
  for (std::size_t w = 0; w < writes_.size(); ++w) {
    if (w + kAhead < writes_.size() && !writes_[w + kAhead].word.is_zero())
      table.prefetch(writes_[w + kAhead].word);
    const H256& word = writes_[w].word;
    if (word.is_zero()) continue;
    // As in a single write, a leaf entry already under the word (only a
    // store changed directly can hold one off the tree) is taken over.
    std::uint32_t s = table.find_leaf_word(word);
    if (s == kNoSlot) {
      s = table.new_slot(word);
    } else if (table[s].flags & kLeafEntry) {
      dropped_.push_back(table[s].left);
    }
    NodeSlot& leaf = table.mutable_slot(s);
    leaf.key = writes_[w].key;
    leaf.left = value_indices[w];
    table.add_leaf_flags(s, kLeafEntry | kSingleEntry);
    leaf_slots_[w] = s;
  }
  // Children come before their parents, so each fork finds its children's
  // slots. A fork rebuilt in place names its new children before it lets
  // its old ones go, so a child it keeps is never freed on the way.
  const auto prefetch_kept = [&](Child child) {
    if (child.made == Made::kKept) table.prefetch_slot(child.ref);
  };
  for (std::size_t f = 0; f < forks_.size(); ++f) {
    if (f + kAhead < forks_.size()) {
      const Fork& ahead = forks_[f + kAhead];
      if (ahead.reuse != kNoSlot) table.prefetch_slot(ahead.reuse);
      prefetch_kept(ahead.left);
      prefetch_kept(ahead.right);
    }
    Fork& fork = forks_[f];
    if (fork.reuse != kNoSlot) {
      fork.slot = fork.reuse;
      table.mutable_slot(fork.slot).word = fork.word;
    } else {
      fork.slot = table.new_slot(fork.word);
    }
    const H256& key = writes_[fork.latest].key;
    table.set_pair(fork.slot, fork.height, key, slot_of(fork.left), slot_of(fork.right));
  }
  for (const std::uint32_t s : cleared_) table.clear_pair(s);
  return BatchRoot{word_of(root_.child), slot_of(root_.child)};
}

}  // namespace zol::smt::detail

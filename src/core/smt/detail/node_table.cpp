/*
 * Implements the node table: slots live in a copy-on-write ChunkedArena with a free list threaded
 * through `right`, and an open-addressed index maps only leaf words to their slots through a
 * 32-bit tag. Lookups try the index first and fall back to a linear scan of the slots for Pair and
 * bare words. Every mutator keeps flags, child reference counts, entry counts and the index in
 * step. reserve must run before a write's changes so that index_insert never passes 3/4 load. The
 * bulk paths (append_unset_slots, link_new_pair, add_new_leaves) touch disjoint slots so that
 * callers can spread them over cores.
 */
#include "smt/detail/node_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "base/internal_error.h"
#include "base/parallel.h"
#include "smt/detail/h256_hash.h"
#include "smt/detail/huge_page_allocator.h"

namespace zol::smt::detail {
namespace {

// Smallest index: 16 entries. The index never holds more than 2^31 entries,
// so a tag's top bits always suffice to place it.
constexpr unsigned kMinIndexBits = 4;
// home shifts a tag right by 32 - index_bits_, so at 32 bits every tag bit is a position bit and
// the shift is zero.
constexpr unsigned kMaxIndexBits = 32;

// An IndexEntry is two uint32 fields, 8 bytes: 4 bits give 16 entries and 128 bytes.
std::size_t index_bytes(unsigned bits) { return (std::size_t{1} << bits) * 8; }

// A slot as a new entry starts: no children, no references, no flags.
void reset_slot(NodeSlot& slot, const H256& word) {
  slot.left = kNoSlot;
  // `right` held the free-list link of a reused slot; new_slot has read that link before this
  // overwrite.
  slot.right = kNoSlot;
  slot.refs = 0;
  slot.fork_height = 0;
  slot.flags = 0;
  slot.key = H256{};
  slot.word = word;
}

}  // namespace

// The moved-from table keeps a null index, so its destructor frees nothing.
NodeTable::NodeTable(NodeTable&& other) noexcept
    : slots_(std::move(other.slots_)),
      free_head_(std::exchange(other.free_head_, kNoSlot)),
      free_count_(std::exchange(other.free_count_, 0)),
      index_(std::exchange(other.index_, nullptr)),
      index_bits_(std::exchange(other.index_bits_, 0)),
      index_used_(std::exchange(other.index_used_, 0)),
      pairs_(std::exchange(other.pairs_, 0)),
      singles_(std::exchange(other.singles_, 0)),
      leaves_(std::exchange(other.leaves_, 0)) {}

NodeTable& NodeTable::operator=(NodeTable&& other) noexcept {
  if (this != &other) {
    // Destroy, then construct in place; the move constructor is noexcept, so `this` is never left
    // half-built.
    this->~NodeTable();
    new (this) NodeTable(std::move(other));
  }
  return *this;
}

NodeTable::NodeTable(const NodeTable& other)
    : slots_(other.slots_),
      free_head_(other.free_head_),
      free_count_(other.free_count_),
      index_bits_(other.index_bits_),
      index_used_(other.index_used_),
      pairs_(other.pairs_),
      singles_(other.singles_),
      leaves_(other.leaves_) {
  // index_ keeps its null default here, matching a source without an index.
  if (other.index_ == nullptr) return;
  index_ = static_cast<IndexEntry*>(allocate_store_block(index_bytes(index_bits_), alignof(IndexEntry)));
  // The index is most of what a copy writes, all of it to fresh pages: a
  // large one is copied on every core.
  auto* to = reinterpret_cast<unsigned char*>(index_);
  const auto* from = reinterpret_cast<const unsigned char*>(other.index_);
  // The index is copied in independent 4 MiB ranges, each to the same offset in the fresh block.
  for_each_chunk(index_bytes(index_bits_), 2 * kHugePageBytes, [&](std::size_t begin, std::size_t end) {
    std::memcpy(to + begin, from + begin, end - begin);
  });
}

NodeTable::~NodeTable() {
  // index_bits_ still matches the allocation, so the size passed equals the size allocated.
  if (index_ != nullptr) free_store_block(index_, index_bytes(index_bits_), alignof(IndexEntry));
}

std::uint32_t NodeTable::tag_of(const H256& word) {
  // The upper 32 bits of the 64-bit hash; home uses the tag's top index_bits_ bits, e.g. tag >> 28
  // for a 16-entry index.
  return std::uint32_t(std::uint64_t(H256Hash{}(word)) >> 32);
}

std::uint32_t NodeTable::find_leaf_word(const H256& word) const {
  // A null index means no leaf word has ever been entered.
  if (index_ == nullptr) return kNoSlot;
  return find_tagged(word, tag_of(word));
}

std::uint32_t NodeTable::find(const H256& word) const {
  const std::uint32_t s = find_leaf_word(word);
  // A miss in the index may still be a Pair or bare word, which only the scan (O(slot_end)) finds.
  return s != kNoSlot ? s : scan(word);
}

std::uint32_t NodeTable::scan(const H256& word) const {
  for (std::uint32_t s = 0; s < slot_end(); ++s)
    if (!(slots_[s].flags & kFreeSlot) && H256Equal{}(slots_[s].word, word)) return s;
  return kNoSlot;
}

std::uint32_t NodeTable::find_tagged(const H256& word, std::uint32_t tag) const {
  const std::size_t mask = (std::size_t{1} << index_bits_) - 1;
  // The loop ends because the index is at most 3/4 full, so an empty entry always lies ahead; the
  // tag test avoids loading the slot's word on most mismatches.
  for (std::size_t pos = home(tag);; pos = (pos + 1) & mask) {
    const IndexEntry e = index_[pos];
    if (e.slot == kNoSlot) return kNoSlot;
    if (e.tag == tag && H256Equal{}(slots_[e.slot].word, word)) return e.slot;
  }
}

void NodeTable::reserve(std::size_t slots, std::size_t leaf_words, std::size_t changed) {
  // Free slots cover part of the need: 10 new slots with 4 free reserve 6 more.
  if (slots > free_count_) slots_.reserve(slots - free_count_);
  slots_.reserve_changes(changed + slots);
  grow_index(index_used_ + leaf_words);
}

void NodeTable::grow_index(std::size_t min_entries) {
  unsigned bits = index_ == nullptr ? kMinIndexBits : index_bits_;
  while (((std::size_t{3} << bits) >> 2) < min_entries) ++bits;
  if (index_ != nullptr && bits == index_bits_) return;
  internal_check(bits <= kMaxIndexBits, "the node index holds fewer than 2^31 words");
  auto* fresh = static_cast<IndexEntry*>(allocate_store_block(index_bytes(bits), alignof(IndexEntry)));
  // A large index is cleared on every core, as the arenas fault in theirs.
  auto* bytes = reinterpret_cast<unsigned char*>(fresh);
  // 0xff bytes make every entry's slot equal kNoSlot, marking the whole index empty.
  for_each_chunk(index_bytes(bits), kFaultInBytes / 2, [&](std::size_t begin, std::size_t end) {
    std::memset(bytes + begin, 0xff, end - begin);
  });
  IndexEntry* old = std::exchange(index_, fresh);
  const unsigned old_bits = std::exchange(index_bits_, bits);
  // Reinsertion below counts the entries again through index_insert.
  index_used_ = 0;
  if (old == nullptr) return;
  // Runs after index_bits_ changes, because home depends on it: each old entry is placed by its
  // tag in the new size.
  for (std::size_t i = 0; i < (std::size_t{1} << old_bits); ++i)
    if (old[i].slot != kNoSlot) index_insert(old[i].tag, old[i].slot);
  free_store_block(old, index_bytes(old_bits), alignof(IndexEntry));
}

void NodeTable::index_insert(std::uint32_t tag, std::uint32_t slot) {
  internal_check(index_used_ < ((std::size_t{3} << index_bits_) >> 2), "index growth follows a reserve");
  const std::size_t mask = (std::size_t{1} << index_bits_) - 1;
  std::size_t pos = home(tag);
  while (index_[pos].slot != kNoSlot) pos = (pos + 1) & mask;
  index_[pos] = IndexEntry{tag, slot};
  ++index_used_;
}

void NodeTable::index_erase(std::uint32_t tag, std::uint32_t slot) {
  const std::size_t mask = (std::size_t{1} << index_bits_) - 1;
  std::size_t hole = home(tag);
  // The entry is found by slot, not word, because the word may already be the one being replaced.
  while (index_[hole].slot != slot) {
    internal_check(index_[hole].slot != kNoSlot, "a slot with a leaf word is in the index");
    hole = (hole + 1) & mask;
  }
  // Backward shift: move each later entry of the run into the hole unless
  // its home lies cyclically in (hole, j], where it must stay reachable.
  for (std::size_t j = (hole + 1) & mask; index_[j].slot != kNoSlot; j = (j + 1) & mask) {
    const std::size_t k = home(index_[j].tag);
    // Example without wrap: hole 5, j 7; an entry whose home is 6 stays, one whose home is 4 moves
    // to 5, since a probe from 4 passes 5.
    const bool stays = hole <= j ? (hole < k && k <= j) : (hole < k || k <= j);
    if (stays) continue;
    index_[hole] = index_[j];
    hole = j;
  }
  index_[hole].slot = kNoSlot;
  --index_used_;
}

std::uint32_t NodeTable::intern(const H256& word) {
  // find may scan the slots for a non-leaf word.
  const std::uint32_t found = find(word);
  return found != kNoSlot ? found : new_slot(word);
}

std::uint32_t NodeTable::new_slot(const H256& word) {
  std::uint32_t s;
  if (free_head_ != kNoSlot) {
    s = free_head_;
    // A free slot's `right` links the next free slot; it is read before reset_slot overwrites it.
    free_head_ = slots_[s].right;
    --free_count_;
  } else {
    s = slots_.emplace_back();
  }
  reset_slot(slots_.mutable_at(s), word);
  return s;
}

std::uint32_t NodeTable::append_unset_slots(std::size_t count) {
  return slots_.append_unset(count);
}

void NodeTable::clear_new_slot(std::uint32_t s) { reset_slot(slots_.mutable_at(s), H256{}); }

void NodeTable::add_leaf_flags(std::uint32_t s, std::uint8_t bits) {
  const NodeSlot& before = slots_[s];
  internal_check(!(before.flags & kPairEntry), "a leaf word is never a Pair word");
  // Only Single and leaf bits not already set count: with Single set, bits Single|Leaf add only
  // Leaf.
  const std::uint8_t added = bits & ~before.flags & (kSingleEntry | kLeafEntry);
  if (added == 0) return;
  NodeSlot& slot = slots_.mutable_at(s);
  // One index entry per slot, whichever flags it has, so only the first flag inserts it.
  if (!(slot.flags & (kSingleEntry | kLeafEntry))) index_insert(tag_of(slot.word), s);
  if (added & kSingleEntry) ++singles_;
  if (added & kLeafEntry) ++leaves_;
  slot.flags |= added;
}

unsigned NodeTable::index_half(const H256& word) const {
  // The result depends on the current index_bits_; with 4 bits, homes 8 to 15 are upper. The index
  // must not grow between this call and add_new_leaves.
  return home(tag_of(word)) >= (std::size_t{1} << index_bits_) / 2 ? 1 : 0;
}

void NodeTable::add_new_leaves(std::span<const std::uint32_t> lower,
                               std::span<const std::uint32_t> upper) {
  const std::size_t count = lower.size() + upper.size();
  internal_check(index_used_ + count <= ((std::size_t{3} << index_bits_) >> 2),
                 "index growth follows a reserve");
  // Two cores change slots at once: only slots of this table's own.
  internal_check(!shares_slots(), "new leaves are added to a table that shares no slots");
  constexpr std::uint8_t kBoth = kSingleEntry | kLeafEntry;
  // fill enters the words of `slots`, whose homes lie in index positions
  // [begin, end), except those whose probe would leave that range, and
  // flags their slots. Two fills of disjoint ranges touch disjoint entries
  // and slots. The loads are started ahead in two stages: the word of a
  // slot 2k ahead, then the index entry of the slot k ahead, whose word
  // has come.
  const auto fill = [&](std::span<const std::uint32_t> slots, std::size_t begin,
                        std::size_t end) {
    std::size_t added = 0;
    constexpr std::size_t kAhead = 8;
    // tags[j % kAhead] is the tag of slots[j] for j in [i, i + kAhead):
    // each word is hashed once, when its entry's load is started.
    std::array<std::uint32_t, kAhead> tags;
    // Primes the tags of the first kAhead slots before the loop refills them.
    for (std::size_t j = 0; j < std::min(kAhead, slots.size()); ++j)
      tags[j] = tag_of(slots_[slots[j]].word);
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (i + 2 * kAhead < slots.size()) prefetch_word(slots[i + 2 * kAhead]);
      const std::uint32_t tag = tags[i % kAhead];
      if (i + kAhead < slots.size()) {
        // Position i % kAhead was just read for slot i and is refilled for slot i + kAhead, which
        // has the same residue.
        tags[i % kAhead] = tag_of(slots_[slots[i + kAhead]].word);
        __builtin_prefetch(&index_[home(tags[i % kAhead])], 1);
      }
      NodeSlot& slot = slots_.mutable_at(slots[i]);
      std::size_t pos = home(tag);
      internal_check(pos >= begin && pos < end, "a leaf is listed by the half of its home");
      while (pos < end && index_[pos].slot != kNoSlot) ++pos;
      // A skipped slot keeps no flags, which is how the second pass below finds it.
      if (pos == end) continue;
      index_[pos] = IndexEntry{tag, slots[i]};
      slot.flags |= kBoth;
      ++added;
    }
    return added;
  };
  const std::size_t positions = std::size_t{1} << index_bits_;
  // Below a few thousand words a thread costs more than it saves.
  constexpr std::size_t kSharedLeaves = 4096;
  std::size_t added_lower = 0, added_upper = 0;
  const auto fill_upper = [&] { added_upper = fill(upper, positions / 2, positions); };
  const auto fill_lower = [&] { added_lower = fill(lower, 0, positions / 2); };
  if (count >= kSharedLeaves) {
    run_beside(fill_upper, fill_lower);
  } else {
    fill_lower();
    fill_upper();
  }
  // Updated before the second pass, so that index_insert's load check counts the fills' entries.
  index_used_ += added_lower + added_upper;
  // The probes that would have crossed a half's end.
  for (const std::span<const std::uint32_t> slots : {lower, upper}) {
    for (const std::uint32_t s : slots) {
      if ((slots_[s].flags & kBoth) == kBoth) continue;
      index_insert(tag_of(slots_[s].word), s);
      slots_.mutable_at(s).flags |= kBoth;
    }
  }
  // Every listed slot gained both flags and, by precondition, had none before.
  singles_ += count;
  leaves_ += count;
}

void NodeTable::rename_leaf(std::uint32_t s, const H256& word) {
  const NodeSlot& before = slots_[s];
  internal_check((before.flags & (kSingleEntry | kLeafEntry)) != 0, "a renamed leaf is indexed");
  // An unchanged word keeps its entry; erase-then-insert still leaves one entry and the counts
  // unchanged.
  if (H256Equal{}(before.word, word)) return;
  index_erase(tag_of(before.word), s);
  NodeSlot& slot = slots_.mutable_at(s);
  slot.word = word;
  index_insert(tag_of(word), s);
}

void NodeTable::remove_leaf_flags(std::uint32_t s, std::uint8_t bits) {
  const std::uint8_t removed = bits & slots_[s].flags & (kSingleEntry | kLeafEntry);
  if (removed == 0) return;
  NodeSlot& slot = slots_.mutable_at(s);
  if (removed & kSingleEntry) --singles_;
  if (removed & kLeafEntry) --leaves_;
  slot.flags &= std::uint8_t(~removed);
  // The entry goes only when both flags are gone; releasing the slot is left to the caller.
  if (!(slot.flags & (kSingleEntry | kLeafEntry))) index_erase(tag_of(slot.word), s);
}

void NodeTable::prefetch(const H256& word) const {
  // Prefetched for writing, since the lookup usually precedes an insert or erase there.
  if (index_ != nullptr) __builtin_prefetch(&index_[home(tag_of(word))], 1);
}

void NodeTable::prefetch_free_slot() const {
  if (free_head_ == kNoSlot) return;
  const char* p = reinterpret_cast<const char*>(&slots_[free_head_]);
  __builtin_prefetch(p, 1);
  // An 80-byte slot can span two cache lines, so both ends are prefetched.
  __builtin_prefetch(p + sizeof(NodeSlot) - 1, 1);
}

void NodeTable::release(std::uint32_t s) {
  // An already free slot has kFreeSlot set and returns here, so it is never listed twice.
  if (slots_[s].flags != 0 || slots_[s].refs != 0) return;  // kFreeSlot counts as a flag
  NodeSlot& slot = slots_.mutable_at(s);
  slot.flags = kFreeSlot;
  slot.right = free_head_;
  free_head_ = s;
  ++free_count_;
}

void NodeTable::set_pair(std::uint32_t s, std::uint8_t fork_height, const H256& key,
                         std::uint32_t left, std::uint32_t right) {
  NodeSlot& slot = slots_.mutable_at(s);
  internal_check((slot.flags & (kSingleEntry | kLeafEntry)) == 0,
                 "a Pair word is never a leaf word");
  // New references come first: with old children (a, b) and new ones (a, c), a goes 1→2→1 and
  // stays, while b drops to 0 and is released.
  ++slots_.mutable_at(left).refs;
  ++slots_.mutable_at(right).refs;
  if (slot.flags & kPairEntry) {
    const std::uint32_t old_left = slot.left, old_right = slot.right;
    --slots_.mutable_at(old_left).refs;
    --slots_.mutable_at(old_right).refs;
    release(old_left);
    release(old_right);
  } else {
    // pairs_ grows only when the slot was not already a Pair.
    ++pairs_;
  }
  slot.left = left;
  slot.right = right;
  slot.fork_height = fork_height;
  slot.key = key;
  slot.flags |= kPairEntry;
}

void NodeTable::link_new_pair(std::uint32_t s, std::uint8_t fork_height, const H256& key,
                              std::uint32_t left, std::uint32_t right) {
  NodeSlot& slot = slots_.mutable_at(s);
  // pairs_ is left alone, since a shared counter would race between threads; count_new_pairs adds
  // the total.
  internal_check(slot.flags == 0, "a new Pair's slot holds no entry");
  ++slots_.mutable_at(left).refs;
  ++slots_.mutable_at(right).refs;
  slot.left = left;
  slot.right = right;
  slot.fork_height = fork_height;
  slot.key = key;
  slot.flags = kPairEntry;
}

void NodeTable::clear_pair(std::uint32_t s) {
  if (slots_[s].flags & kPairEntry) {
    NodeSlot& slot = slots_.mutable_at(s);
    slot.flags &= std::uint8_t(~kPairEntry);
    --pairs_;
    const std::uint32_t left = slot.left, right = slot.right;
    --slots_.mutable_at(left).refs;
    --slots_.mutable_at(right).refs;
    release(left);
    release(right);
  }
  // Runs even when `s` held no Pair; release does nothing while `s` keeps leaf flags or
  // references.
  release(s);
}

std::size_t NodeTable::reserved_bytes() const {
  return slots_.capacity() * sizeof(NodeSlot) + slots_.overlay_bytes() +
         (index_ == nullptr ? 0 : index_bytes(index_bits_));
}

}  // namespace zol::smt::detail

// NodeTable: the node store's entries, one slot per node word.
//
// The store's two maps share their keys: a leaf word names both a leaf entry
// and the Single branch entry standing for it, and the children of a Pair are
// the words of other entries. So every word is kept once, in a NodeSlot, and
// a Pair refers to its children by slot index instead of repeating their
// words. A tree walk starts from the root's slot (which the tree remembers)
// and follows indices from slot to slot, one cache line per step.
//
// Only leaf words (slots with a Single or a leaf) are in the hash index: a
// write then changes two index entries, not two per fork. A Pair or bare
// word is found by word with a scan of the slots; only the per-entry test
// access to the store looks up such words (and the tree, once, for a root
// whose slot it does not know).
//
// A slot carries flags for the entries present under its word: a Pair, or a
// Single and/or a leaf (a leaf's value lives outside, in the store's value
// arena, under the index kept in `left`). A slot without entries stays, as a
// bare word, while a Pair still names it as a child (`refs` counts those
// Pairs), so that a walk that reaches a removed entry can report its word.
// A slot with no entries and no references is freed and its index reused.
//
// Not thread-safe: the store's branches lock guards the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/h256.h"
#include "smt/detail/chunked_arena.h"

namespace zol::smt::detail {

inline constexpr std::uint32_t kNoSlot = 0xffff'ffffu;

// Entry flags of a slot; kPair excludes kSingle and kLeaf (a leaf word is
// Keccak-256 of a key and a value word, a Pair word that of two child words).
inline constexpr std::uint8_t kPairEntry = 1;
inline constexpr std::uint8_t kSingleEntry = 2;
inline constexpr std::uint8_t kLeafEntry = 4;
inline constexpr std::uint8_t kFreeSlot = 8;  // on the free list; no other flag

// NodeSlot: 80 bytes, so that 2^17 slots fill 10 MiB, five huge pages. The
// fields a read walk uses come first and never straddle a cache line.
struct NodeSlot {
  std::uint32_t left;   // Pair: left child slot (tree order); leaf: value index
  std::uint32_t right;  // Pair: right child slot; free slot: next free slot
  std::uint32_t refs;   // Pairs that name this slot as a child
  std::uint8_t fork_height;  // Pair only
  std::uint8_t flags;        // k*Entry bits, or kFreeSlot
  std::uint8_t unused[2];    // keeps the words at offsets 16 and 48, so that a
                             // word crosses a cache line in one slot of four
  H256 key;   // Pair: the key of the write that created it; Single and leaf: the leaf's key
  H256 word;  // the node word this slot stands for
};
static_assert(sizeof(NodeSlot) == 80 && offsetof(NodeSlot, word) == 48);

class NodeTable {
 public:
  NodeTable() = default;
  NodeTable(NodeTable&&) noexcept;
  NodeTable& operator=(NodeTable&&) noexcept;
  // A copy shares the slots with this table, copy-on-write (see
  // chunked_arena.h), and copies the index, on every core when large.
  NodeTable(const NodeTable&);
  NodeTable& operator=(const NodeTable&) = delete;
  ~NodeTable();

  // find returns the slot of `word` (entry or bare word), or kNoSlot. A
  // leaf word is looked up in the index, any other word by a scan.
  std::uint32_t find(const H256& word) const;
  // find_leaf_word returns the slot of `word` if it holds a Single or a
  // leaf, or kNoSlot; it never scans.
  std::uint32_t find_leaf_word(const H256& word) const;
  // locate returns `hint` when it is the live slot of `word`, else find(word).
  std::uint32_t locate(const H256& word, std::uint32_t hint) const {
    if (hint < slot_end() && !(slots_[hint].flags & kFreeSlot) && slots_[hint].word == word) return hint;
    return find(word);
  }

  const NodeSlot& operator[](std::uint32_t s) const { return slots_[s]; }
  // mutable_slot returns slot `s` to change it; reserve must have counted
  // the change (a slot shared with a copy is copied first).
  NodeSlot& mutable_slot(std::uint32_t s) { return slots_.mutable_at(s); }

  // reserve makes room for `count` new slots and index entries, and for the
  // changes of one write to existing slots, so that the write's calls of
  // new_slot, intern, add_leaf_flags and the other changes allocate nothing
  // and cannot throw. Throws std::bad_alloc and then changes nothing
  // observable.
  void reserve(std::size_t count) { reserve(count, count); }
  // reserve(slots, leaf_words, changed) is reserve for `slots` new slots of
  // which at most `leaf_words` enter the index (the others hold Pairs), and
  // for changes to at most `changed` existing slots.
  void reserve(std::size_t slots, std::size_t leaf_words, std::size_t changed = kWriteChanges);
  // kWriteChanges bounds the existing slots one write changes: the Pairs it
  // passes and their siblings (at most one of each per height), the old
  // leaf and the new one.
  static constexpr std::size_t kWriteChanges = 2 * 257 + 2;
  // shares_slots: whether some slots may be shared with a copy.
  bool shares_slots() const { return slots_.shares_chunks(); }

  // new_slot returns a new bare slot (no entries, no references) for `word`,
  // which the caller knows has no slot yet; reserve must have made room.
  // The caller gives it an entry or a reference, or releases it.
  std::uint32_t new_slot(const H256& word);
  // append_unset_slots adds `count` slots after the last one, without
  // writing them, and returns the index of the first; reserve must have
  // made room. The caller clears each (clear_new_slot) before anything
  // else reads or writes it, then gives it a word and an entry: a bulk
  // build writes every slot once, on the core that builds its subtree.
  std::uint32_t append_unset_slots(std::size_t count);
  // clear_new_slot makes slot `s`, added unset, a bare slot (zero word, no
  // entries, no references).
  void clear_new_slot(std::uint32_t s);
  // intern returns the slot of `word`, or a new bare slot when there is
  // none (see find for its cost).
  std::uint32_t intern(const H256& word);

  // prefetch starts loading the index line where the leaf word `word` is
  // looked up, added or removed.
  void prefetch(const H256& word) const;
  // prefetch_word starts loading the word of slot `s`.
  void prefetch_word(std::uint32_t s) const {
    const auto* p = reinterpret_cast<const char*>(&slots_[s].word);
    __builtin_prefetch(p);
    __builtin_prefetch(p + sizeof(H256) - 1);
  }
  // prefetch_slot starts loading slot `s` (the fields before its key) to
  // change it.
  void prefetch_slot(std::uint32_t s) const { __builtin_prefetch(&slots_[s], 1); }
  // prefetch_free_slot starts loading the slot the next new_slot takes.
  void prefetch_free_slot() const;

  // release frees slot `s` if it has no entry and no reference; otherwise,
  // or when it is already free, it does nothing.
  void release(std::uint32_t s);

  // add_leaf_flags / remove_leaf_flags set or clear kSingleEntry and
  // kLeafEntry bits of slot `s` (which holds no Pair), keeping the index
  // and the counts. remove_leaf_flags does not release the slot.
  void add_leaf_flags(std::uint32_t s, std::uint8_t bits);
  void remove_leaf_flags(std::uint32_t s, std::uint8_t bits);
  // index_half returns the half of the index (0: lower, 1: upper) where
  // the entry of leaf word `word` has its home; reserve must have sized
  // the index for the words to come.
  unsigned index_half(const H256& word) const;
  // add_new_leaves gives each slot of `lower` and `upper` (distinct slots
  // holding leaf words, no entry yet, and no other slot the same word) a
  // Single and a leaf entry, as add_leaf_flags does one by one; reserve
  // must have made room; allocates nothing. The words of `lower` have
  // their home in the lower half of the index, those of `upper` in the
  // upper (index_half). Long lists are indexed on two cores, a half each,
  // and the few words whose probe would cross into the other half after.
  void add_new_leaves(std::span<const std::uint32_t> lower, std::span<const std::uint32_t> upper);
  // rename_leaf gives slot `s` (which holds a Single or a leaf) the leaf
  // word `word`, which no other slot holds, moving its index entry; reserve
  // must have made room for one entry.
  void rename_leaf(std::uint32_t s, const H256& word);

  // set_pair makes slot `s` a Pair with children `left` and `right` (tree
  // order): it references the new children first, then drops an earlier
  // Pair's references (releasing those children). `s` must hold no Single
  // and no leaf.
  void set_pair(std::uint32_t s, std::uint8_t fork_height, const H256& key, std::uint32_t left,
                std::uint32_t right);
  // link_new_pair is set_pair for a slot `s` that holds no entry, leaving
  // the new Pair out of the entry counts (count_new_pairs adds them): it
  // touches slots `s`, `left` and `right` alone, so that Pairs of disjoint
  // subtrees may be linked on several threads.
  void link_new_pair(std::uint32_t s, std::uint8_t fork_height, const H256& key,
                     std::uint32_t left, std::uint32_t right);
  void count_new_pairs(std::size_t count) { pairs_ += count; }
  // clear_pair removes the Pair of slot `s` (if any), drops its references
  // (releasing the children) and releases `s`.
  void clear_pair(std::uint32_t s);

  // Entry counts.
  std::size_t pair_count() const { return pairs_; }
  std::size_t single_count() const { return singles_; }
  std::size_t leaf_count() const { return leaves_; }

  // slot_end is one past the highest slot index ever used; listings visit
  // 0..slot_end()-1 and skip free slots.
  std::uint32_t slot_end() const { return std::uint32_t(slots_.size()); }

  // reserved_bytes: memory held by the slots (shared ones included), their
  // overlay and the index.
  std::size_t reserved_bytes() const;

 private:
  struct IndexEntry {
    std::uint32_t tag;   // the hash's high 32 bits; its top bits give the home position
    std::uint32_t slot;  // kNoSlot when the entry is empty
  };

  static std::uint32_t tag_of(const H256& word);
  std::uint32_t find_tagged(const H256& word, std::uint32_t tag) const;
  std::uint32_t scan(const H256& word) const;
  std::size_t home(std::uint32_t tag) const { return std::size_t(tag) >> (32 - index_bits_); }
  void grow_index(std::size_t min_entries);
  void index_insert(std::uint32_t tag, std::uint32_t slot);
  void index_erase(std::uint32_t tag, std::uint32_t slot);

  ChunkedArena<NodeSlot> slots_;
  std::uint32_t free_head_ = kNoSlot;  // first free slot; each links the next in `right`
  std::size_t free_count_ = 0;

  // Open-addressed index from leaf word to slot: linear probing from the
  // home position given by the tag, at most 3/4 full, deletion by backward
  // shift.
  IndexEntry* index_ = nullptr;  // owned, 2^index_bits_ entries, or null
  unsigned index_bits_ = 0;
  std::size_t index_used_ = 0;

  std::size_t pairs_ = 0, singles_ = 0, leaves_ = 0;
};

}  // namespace zol::smt::detail

// ElementOverlay: an arena's own versions of elements it shares with a copy.
//
// A copied arena shares its chunks with the original (chunked_arena.h), and
// neither changes a shared chunk. An element one of them changes is copied
// here first, once; later reads and writes of that index find it here. A
// tree's write changes a few dozen slots, so the overlay of a fresh copy
// grows by kilobytes where copying the chunks would take hundreds of
// megabytes.
//
// Lookups test a bitmap first, so that an index never changed costs one bit
// test; changed indices are found through an open-addressed map from index
// to entry. Entries never move once made: a reference to one stays valid
// while later entries are added.
//
// reserve makes room for a number of inserts, which then allocate nothing
// and cannot throw: a write reserves before its first change. Not
// thread-safe: the arena's owner guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "base/internal_error.h"

namespace zol::smt::detail {

template <class T>
class ElementOverlay {
 public:
  ElementOverlay() = default;
  // A copy delegates to the default constructor so that, when an element's
  // copy throws, the destructor frees what was made so far.
  ElementOverlay(const ElementOverlay& other) : ElementOverlay() {
    bits_ = other.bits_;
    slots_ = other.slots_;
    reserve_entries(other.size_);
    for (std::size_t e = 0; e < other.size_; ++e) {
      const Entry& entry = other.entry(e);
      new (&entry_storage(e)) Entry{entry.index, entry.value};
      size_ = e + 1;  // a throwing copy leaves only made entries counted
    }
  }
  ElementOverlay& operator=(const ElementOverlay&) = delete;
  ~ElementOverlay() {
    for (std::size_t e = 0; e < size_; ++e) std::destroy_at(&entry(e));
    for (Entry* block : blocks_) ::operator delete(block, std::align_val_t{alignof(Entry)});
  }

  std::size_t size() const { return size_; }

  // find returns this overlay's version of element `i`, or null.
  const T* find(std::uint32_t i) const {
    if (!marked(i)) return nullptr;
    return &entry(slots_[position(i)].entry).value;
  }
  T* find(std::uint32_t i) { return const_cast<T*>(std::as_const(*this).find(i)); }

  // has_room: whether `count` more inserts of indices below `limit` fit.
  bool has_room(std::size_t count, std::size_t limit) const {
    return size_ + count <= entry_capacity() && 2 * (size_ + count) <= slots_.size() &&
           limit <= bits_.size() * 64;
  }
  // reserve makes room for `count` more inserts of indices below `limit`.
  // Throws std::bad_alloc and then changes nothing observable.
  void reserve(std::size_t count, std::size_t limit) {
    if (bits_.size() * 64 < limit) bits_.resize((limit + 63) / 64, 0);
    reserve_entries(size_ + count);
    std::size_t capacity = slots_.empty() ? 64 : slots_.size();
    while (capacity < 2 * (size_ + count)) capacity *= 2;
    if (capacity != slots_.size()) rehash(capacity);
  }

  // insert makes the version of element `i`, which has none, from `args`;
  // reserve must have made room. If the constructor throws, nothing changes.
  template <class... Args>
  T& insert(std::uint32_t i, Args&&... args) {
    internal_check(has_room(1, std::size_t(i) + 1), "an overlay insert follows a reserve");
    Entry* made = new (&entry_storage(size_)) Entry{i, T(std::forward<Args>(args)...)};
    slots_[position(i)] = Slot{i, std::uint32_t(size_)};
    bits_[i / 64] |= std::uint64_t{1} << (i % 64);
    ++size_;
    return made->value;
  }

  // for_each calls `f(index, version)` for every entry, in no defined order.
  template <class F>
  void for_each(F&& f) {
    for (std::size_t e = 0; e < size_; ++e) f(entry(e).index, entry(e).value);
  }

  std::size_t reserved_bytes() const {
    return bits_.capacity() * sizeof(std::uint64_t) + slots_.capacity() * sizeof(Slot) +
           blocks_.size() * kBlock * sizeof(Entry);
  }

 private:
  struct Entry {
    std::uint32_t index;
    T value;
  };
  struct Slot {
    std::uint32_t index = kEmpty;
    std::uint32_t entry = 0;
  };
  static constexpr std::uint32_t kEmpty = 0xffff'ffffu;
  static constexpr std::size_t kBlockBits = 8;
  static constexpr std::size_t kBlock = std::size_t{1} << kBlockBits;

  bool marked(std::uint32_t i) const {
    return i / 64 < bits_.size() && ((bits_[i / 64] >> (i % 64)) & 1) != 0;
  }
  // position returns the map slot holding `i`, or the empty slot where it
  // goes (linear probing from a multiplicative hash).
  std::size_t position(std::uint32_t i) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t p = std::size_t((std::uint64_t(i) * 0x9e37'79b9'7f4a'7c15u) >> 32) & mask;
    while (slots_[p].index != i && slots_[p].index != kEmpty) p = (p + 1) & mask;
    return p;
  }
  void rehash(std::size_t capacity) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
    for (const Slot& slot : old)
      if (slot.index != kEmpty) slots_[position(slot.index)] = slot;
  }

  std::size_t entry_capacity() const { return blocks_.size() * kBlock; }
  void reserve_entries(std::size_t count) {
    while (entry_capacity() < count) {
      blocks_.reserve(blocks_.size() + 1);
      blocks_.push_back(static_cast<Entry*>(
          ::operator new(kBlock * sizeof(Entry), std::align_val_t{alignof(Entry)})));
    }
  }
  Entry& entry_storage(std::size_t e) { return blocks_[e >> kBlockBits][e & (kBlock - 1)]; }
  Entry& entry(std::size_t e) { return entry_storage(e); }
  const Entry& entry(std::size_t e) const { return blocks_[e >> kBlockBits][e & (kBlock - 1)]; }

  std::vector<std::uint64_t> bits_;  // bit i: element i has a version here
  std::vector<Slot> slots_;          // index -> entry; at most half full
  std::vector<Entry*> blocks_;       // kBlock entries each, made in order
  std::size_t size_ = 0;
};

}  // namespace zol::smt::detail

// ChunkedArena: a growable array of T addressed by a 32-bit index, whose
// elements never move.
//
// The node store keeps millions of fixed-size entries and refers to them by
// index. A std::vector would double its capacity (up to twice the memory the
// entries need) and move every entry on growth. Here the first chunks double
// in size, so a small store stays small, up to 2^kChunkBits elements; every
// later chunk has that fixed size, so reserved memory exceeds the elements
// in use by less than one chunk. Large chunks come from the huge-page
// allocator (see huge_page_allocator.h).
//
// Elements [0, size()) are constructed; capacity() counts every element of
// the allocated chunks. Growth constructs new elements in place and never
// touches existing ones.
//
// A copy shares the chunks instead of copying them: each chunk counts its
// owners, and no owner changes a chunk while another holds it. An element
// to change in a shared chunk is copied into the arena's overlay first
// (element_overlay.h), so a copy costs the chunk list, and each side then
// pays for the elements it changes. Once the overlay holds an eighth of the
// elements, the arena takes private copies of the chunks it still shares
// and folds the overlay back (unshare). Reads see the overlay's versions;
// writes go through mutable_at, assign and emplace_back.
//
// Not thread-safe: the store's locks guard an arena. Arenas that share
// chunks may be used on different threads: the shared chunks are only read,
// and the owner counts are atomic.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/internal_error.h"
#include "base/parallel.h"
#include "smt/detail/element_overlay.h"
#include "smt/detail/huge_page_allocator.h"

namespace zol::smt::detail {

// arena_chunk_bits returns the smallest chunk size (as a power of two) whose
// chunk of T takes at least 8 MiB. Chunks are rounded up to whole huge
// pages, so the rounding wastes at most a quarter of a chunk, and nothing
// when sizeof(T) is a small multiple of a power of two (80 bytes: 10 MiB).
template <class T>
constexpr unsigned arena_chunk_bits() {
  const std::size_t elements = ((std::size_t{8} << 20) + sizeof(T) - 1) / sizeof(T);
  return std::clamp<unsigned>(unsigned(std::bit_width(elements - 1)), 8, 22);
}

// FirstTouch: when the pages of a large reservation are first written.
enum class FirstTouch {
  kAllCores,  // at once, on every core (see huge_page_allocator.h)
  kOnUse,     // as the caller fills them
};

template <class T, unsigned kChunkBits = arena_chunk_bits<T>()>
class ChunkedArena {
 public:
  // The first chunk holds 2^kFirstBits elements; chunk c (1 ≤ c ≤ kChunkBits
  // − kFirstBits) holds indices [2^(kFirstBits+c−1), 2^(kFirstBits+c)); later
  // chunks hold 2^kChunkBits indices each.
  static constexpr unsigned kFirstBits = 8;
  static_assert(kChunkBits >= kFirstBits && kChunkBits <= 30);
  // The largest index; 2^32 − 1 stays free as a "no element" marker.
  static constexpr std::size_t kMaxElements = (std::size_t{1} << 32) - 1;
  // Whether unshare may move the overlay's versions into the chunks it owns
  // alone; otherwise it copies those chunks too.
  static constexpr bool kFoldsInPlace =
      std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T>;

  ChunkedArena() = default;
  ChunkedArena(ChunkedArena&& other) noexcept
      : chunks_(std::move(other.chunks_)),
        shares_(std::move(other.shares_)),
        size_(std::exchange(other.size_, 0)),
        shared_(other.shared_.exchange(false, std::memory_order_relaxed)),
        overlay_(std::move(other.overlay_)) {}
  ChunkedArena& operator=(ChunkedArena&& other) noexcept {
    if (this != &other) {
      clear();
      chunks_ = std::move(other.chunks_);
      shares_ = std::move(other.shares_);
      size_ = std::exchange(other.size_, 0);
      shared_.store(other.shared_.exchange(false, std::memory_order_relaxed), std::memory_order_relaxed);
      overlay_ = std::move(other.overlay_);
    }
    return *this;
  }
  // A copy shares every chunk that holds elements of `other` and copies its
  // overlay. Only the owner counts and `other`'s sharing flag change on
  // `other`, both atomic, so copies may be taken while other threads read
  // it. Throws std::bad_alloc (or what an overlay element's copy throws)
  // before anything is shared.
  ChunkedArena(const ChunkedArena& other) : ChunkedArena() {
    if (other.overlay_ != nullptr) overlay_ = std::make_unique<ElementOverlay<T>>(*other.overlay_);
    std::size_t used = 0;
    while (used < other.chunks_.size() && chunk_start(used) < other.size_) ++used;
    std::vector<T*> chunks(other.chunks_.begin(), other.chunks_.begin() + std::ptrdiff_t(used));
    shares_.reserve(used);
    for (std::size_t c = 0; c < used; ++c) {
      other.shares_[c].owners->fetch_add(1, std::memory_order_relaxed);
      shares_.push_back(other.shares_[c]);
    }
    chunks_ = std::move(chunks);
    size_ = other.size_;
    if (!chunks_.empty()) {
      shared_.store(true, std::memory_order_relaxed);
      other.shared_.store(true, std::memory_order_relaxed);
    }
  }
  ChunkedArena& operator=(const ChunkedArena&) = delete;
  ~ChunkedArena() { clear(); }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return chunks_.empty() ? 0 : chunk_start(chunks_.size()); }
  // shares_chunks: whether some chunk may be shared with a copy.
  bool shares_chunks() const { return shared_.load(std::memory_order_relaxed); }

  // operator[] reads element `i`: this arena's version of it.
  const T& operator[](std::uint32_t i) const {
    if (overlay_ != nullptr) [[unlikely]] {
      if (const T* version = overlay_->find(i)) return *version;
    }
    return chunks_[chunk_of(i)][offset_of(i)];
  }
  // mutable_at returns element `i` to change it, copying it into the
  // overlay first when its chunk is shared; reserve_changes must have made
  // room for that.
  T& mutable_at(std::uint32_t i) {
    if (T* own = own_version(i)) return *own;
    return overlay().insert(i, std::as_const(chunks_[chunk_of(i)][offset_of(i)]));
  }
  // assign replaces element `i` with `value`, as mutable_at(i) = value would
  // without copying the element it replaces.
  void assign(std::uint32_t i, T&& value) {
    if (T* own = own_version(i)) {
      *own = std::move(value);
    } else {
      overlay().insert(i, std::move(value));
    }
  }
  // assign_unless_shared is assign where element `i` is this arena's own;
  // where it lives in a shared chunk, it stays there for the other owners,
  // unchanged. Never allocates.
  void assign_unless_shared(std::uint32_t i, T&& value) {
    if (T* own = own_version(i)) *own = std::move(value);
  }

  // reserve allocates chunks until `extra` more elements fit without
  // allocating, and room in the overlay for those that fall in a shared
  // chunk.
  // When the reservation takes kFaultInBytes or more, the new chunks' pages
  // up to its end are faulted in on every core, unless `touch` leaves that
  // to the caller's writes. Throws std::bad_alloc; on failure the arena is
  // unchanged except for chunks added (which hold no elements).
  void reserve(std::size_t extra, FirstTouch touch = FirstTouch::kAllCores) {
    internal_check(extra <= kMaxElements - size_, "a store holds fewer than 2^32 - 1 entries");
    const std::size_t first_new = chunks_.size();
    while (capacity() < size_ + extra) add_chunk();
    if (const std::size_t shared_appends = appends_into_shared_chunk(); shared_appends > 0)
      reserve_changes(std::min(extra, shared_appends));
    const std::size_t added = chunks_.size() - first_new;
    if (touch == FirstTouch::kOnUse || added == 0 || extra * sizeof(T) < kFaultInBytes) return;
    // The new chunks' elements up to the reservation's end, split by chunk.
    const std::size_t end = size_ + extra;
    for_each_chunk(added, 1, [&](std::size_t begin_chunk, std::size_t end_chunk) {
      for (std::size_t c = first_new + begin_chunk; c < first_new + end_chunk; ++c) {
        const std::size_t used = std::min(end - chunk_start(c), chunk_size(c));
        touch_pages(chunks_[c], used * sizeof(T));
      }
    });
  }
  // reserve_changes makes room for `count` calls of mutable_at or assign
  // (or of emplace_back), so that they allocate nothing and cannot throw.
  // Nothing to do while no chunk is shared. Once the other owners are
  // gone, the arena unshares, which then only folds the overlay back; so
  // it does when the overlay must grow and has grown large. Throws
  // std::bad_alloc and then changes nothing observable.
  void reserve_changes(std::size_t count) {
    if constexpr (std::is_copy_constructible_v<T>) {  // otherwise never shared
      if (!shares_chunks()) return;
      if (!any_chunk_shared()) {
        unshare();
        return;
      }
      if (overlay_ != nullptr && overlay_->has_room(count, capacity())) return;
      const std::size_t versions = overlay_ == nullptr ? 0 : overlay_->size();
      if (versions + count >= std::max(kMinUnshare, size_ / 8)) {
        unshare();
        return;
      }
      if (overlay_ == nullptr) overlay_ = std::make_unique<ElementOverlay<T>>();
      overlay_->reserve(count, capacity());
    }
  }
  // unshare gives the arena its own copy of every chunk it still shares and
  // folds the overlay back into the chunks, so that no element lives
  // outside them. All or nothing: when a copy throws, the arena is as it was.
  void unshare() {
    if (!shares_chunks()) return;
    // The chunks to copy: the shared ones, and those with versions when a
    // version cannot be moved in without the risk of a throw.
    std::vector<char> copy(chunks_.size(), 0);
    for (std::size_t c = 0; c < chunks_.size(); ++c) copy[c] = !sole_owner(c);
    if constexpr (!kFoldsInPlace) {
      if (overlay_ != nullptr) overlay_->for_each([&](std::uint32_t i, const T&) { copy[chunk_of(i)] = 1; });
    }
    std::vector<T*> copies(chunks_.size(), nullptr);
    std::vector<std::unique_ptr<std::atomic<std::uint32_t>>> owners(chunks_.size());
    try {
      for (std::size_t c = 0; c < chunks_.size(); ++c) {
        if (!copy[c]) continue;
        owners[c] = std::make_unique<std::atomic<std::uint32_t>>(1);
        copies[c] = copy_chunk(c);
      }
    } catch (...) {
      for (std::size_t c = 0; c < chunks_.size(); ++c)
        if (copies[c] != nullptr) destroy_chunk(c, copies[c], used_in(c));
      throw;
    }
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
      if (!copy[c]) continue;
      release_chunk(c);
      chunks_[c] = copies[c];
      shares_[c] = {owners[c].release(), used_in(c)};
    }
    if constexpr (kFoldsInPlace) fold_overlay();
    overlay_.reset();
    shared_.store(false, std::memory_order_relaxed);
  }

  // append_in_halves constructs elements [size(), size() + count), element
  // size() + i from make(i), and counts them; reserve must have made room,
  // and no chunk may be shared. The calling thread takes i from count − 1
  // down; from `shared_from` elements on, it stops at count / 2 while
  // another core takes the first half from 0 up (run_beside). When make
  // throws, the elements made so far are destroyed, the arena is as it was,
  // and the exception is rethrown (the calling thread's first).
  template <class Make>
  void append_in_halves(std::size_t count, std::size_t shared_from, const Make& make) {
    internal_check(count <= capacity() - size_ && !shares_chunks(),
                   "append_in_halves follows a reserve, into chunks of its own");
    const std::size_t first = size_;
    const auto at = [&](std::size_t i) { return address(std::uint32_t(first + i)); };
    const std::size_t half = count < shared_from ? 0 : count / 2;
    std::size_t up = 0;        // elements [0, up) are made, by the other core
    std::size_t down = count;  // elements [down, count) are made, here
    const auto make_down = [&] {
      for (; down > half; --down) new (at(down - 1)) T(make(down - 1));
    };
    try {
      if (half == 0) {
        make_down();
      } else {
        run_beside([&] { for (; up < half; ++up) new (at(up)) T(make(up)); }, make_down);
      }
    } catch (...) {
      if constexpr (!std::is_trivially_destructible_v<T>) {
        for (std::size_t i = 0; i < up; ++i) std::destroy_at(at(i));
        for (std::size_t i = down; i < count; ++i) std::destroy_at(at(i));
      }
      throw;
    }
    count_built(count);
  }

  // append_unset counts `count` more elements without writing them and
  // returns the index of the first; reserve must have made room, and no
  // chunk may be shared. For plain records only (their storage holds them
  // as it is written): the caller writes each, through mutable_at, before
  // it is read.
  std::uint32_t append_unset(std::size_t count) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    internal_check(count <= capacity() - size_ && !shares_chunks(),
                   "append_unset follows a reserve, into chunks of its own");
    const auto first = std::uint32_t(size_);
    count_built(count);
    return first;
  }

  // emplace_back constructs a new element from `args` at index size() and
  // returns that index; reserve must have made room. If the constructor
  // throws, nothing changes.
  template <class... Args>
  std::uint32_t emplace_back(Args&&... args) {
    internal_check(size_ < capacity(), "emplace_back follows a reserve");
    const auto i = std::uint32_t(size_);
    const std::size_t c = chunk_of(i);
    // In place only right after the chunk's last element: an element
    // appended while the chunk was shared lives in the overlay.
    if (offset_of(i) == shares_[c].built && (!shares_chunks() || sole_owner(c))) {
      new (address(i)) T(std::forward<Args>(args)...);
      ++shares_[c].built;
    } else {
      overlay().insert(i, std::forward<Args>(args)...);
    }
    ++size_;
    return i;
  }

  // overlay_bytes: memory held by the overlay.
  std::size_t overlay_bytes() const { return overlay_ == nullptr ? 0 : overlay_->reserved_bytes(); }

 private:
  // ChunkShare: a chunk's owner count (shared by its owners) and the number
  // of its leading elements constructed in its memory, as this owner knows
  // it; while the chunk is shared, no owner changes that number.
  struct ChunkShare {
    std::atomic<std::uint32_t>* owners;
    std::size_t built;
  };
  // Below this many versions the overlay is not folded back for its size.
  static constexpr std::size_t kMinUnshare = 256;

  static constexpr std::size_t chunk_start(std::size_t c) {
    constexpr std::size_t kDoubling = kChunkBits - kFirstBits + 1;  // chunks before the fixed ones
    if (c == 0) return 0;
    if (c <= kDoubling) return std::size_t{1} << (kFirstBits + c - 1);
    return (c - kDoubling + 1) << kChunkBits;
  }
  static constexpr std::size_t chunk_size(std::size_t c) { return chunk_start(c + 1) - chunk_start(c); }
  static std::size_t chunk_of(std::uint32_t i) {
    if (i < (1u << kFirstBits)) return 0;
    if (i < (1u << kChunkBits)) return std::size_t(std::bit_width(i)) - kFirstBits;
    return (kChunkBits - kFirstBits) + (i >> kChunkBits);
  }
  static std::size_t offset_of(std::uint32_t i) {
    if (i < (1u << kFirstBits)) return i;
    if (i < (1u << kChunkBits)) return i - (1u << (std::bit_width(i) - 1));
    return i & ((1u << kChunkBits) - 1);
  }
  static T* allocate_chunk(std::size_t c) {
    return static_cast<T*>(allocate_store_block(chunk_size(c) * sizeof(T), alignof(T)));
  }
  static void destroy_chunk(std::size_t c, T* data, std::size_t built) noexcept {
    if constexpr (!std::is_trivially_destructible_v<T>) std::destroy_n(data, built);
    free_store_block(data, chunk_size(c) * sizeof(T), alignof(T));
  }

  ElementOverlay<T>& overlay() {
    internal_check(overlay_ != nullptr, "a change to a shared chunk follows reserve_changes");
    return *overlay_;
  }
  T* address(std::uint32_t i) { return &chunks_[chunk_of(i)][offset_of(i)]; }
  bool sole_owner(std::size_t c) const {
    return shares_[c].owners->load(std::memory_order_acquire) == 1;
  }
  // appends_into_shared_chunk: how many elements from size() on fall in a
  // chunk shared with another owner (the one holding the last elements).
  std::size_t appends_into_shared_chunk() const {
    if (!shares_chunks() || size_ >= capacity()) return 0;
    const std::size_t c = chunk_of(std::uint32_t(size_));
    return sole_owner(c) ? 0 : chunk_start(c + 1) - size_;
  }
  bool any_chunk_shared() const {
    for (std::size_t c = 0; c < chunks_.size(); ++c)
      if (!sole_owner(c)) return true;
    return false;
  }
  // own_version returns element `i` where this arena may change it in
  // place (its overlay, or a chunk it alone owns), or null.
  T* own_version(std::uint32_t i) {
    if (!shares_chunks()) [[likely]] return address(i);
    if (overlay_ != nullptr)
      if (T* version = overlay_->find(i)) return version;
    return sole_owner(chunk_of(i)) ? address(i) : nullptr;
  }

  void add_chunk() {
    chunks_.reserve(chunks_.size() + 1);
    shares_.reserve(chunks_.size() + 1);
    auto owners = std::make_unique<std::atomic<std::uint32_t>>(1);
    chunks_.push_back(allocate_chunk(chunks_.size()));
    shares_.push_back({owners.release(), 0});
  }
  // copy_chunk returns a new chunk with copies of the elements of chunk `c`
  // as this arena sees them, the overlay's versions included.
  T* copy_chunk(std::size_t c) const {
    T* data = allocate_chunk(c);
    const std::size_t used = used_in(c);
    std::size_t made = 0;
    try {
      for (; made < used; ++made) new (data + made) T((*this)[std::uint32_t(chunk_start(c) + made)]);
    } catch (...) {
      if constexpr (!std::is_trivially_destructible_v<T>) std::destroy_n(data, made);
      free_store_block(data, chunk_size(c) * sizeof(T), alignof(T));
      throw;
    }
    return data;
  }
  // used_in: the elements of chunk `c` below size().
  std::size_t used_in(std::size_t c) const {
    return size_ > chunk_start(c) ? std::min(size_ - chunk_start(c), chunk_size(c)) : 0;
  }
  // release_chunk gives up this arena's share of chunk `c`; the last owner
  // destroys the chunk's elements and frees it.
  void release_chunk(std::size_t c) noexcept {
    if (shares_[c].owners->fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    destroy_chunk(c, chunks_[c], shares_[c].built);
    delete shares_[c].owners;
  }
  // fold_overlay moves the overlay's versions into the chunks, which the
  // arena alone owns now (a copied chunk has them already, and takes them
  // again). The versions past a chunk's constructed elements are the ones
  // appended while it was shared; they follow on in index order.
  void fold_overlay() noexcept {
    if (overlay_ == nullptr) return;
    overlay_->for_each([&](std::uint32_t i, T& version) {
      if (offset_of(i) < shares_[chunk_of(i)].built) *address(i) = std::move(version);
    });
    for (std::size_t c = 0; c < chunks_.size() && chunk_start(c) < size_; ++c) {
      const std::size_t used = used_in(c);
      for (std::size_t& built = shares_[c].built; built < used; ++built) {
        T* version = overlay_->find(std::uint32_t(chunk_start(c) + built));
        internal_check(version != nullptr, "an element appended to a shared chunk is in the overlay");
        new (chunks_[c] + built) T(std::move(*version));
      }
    }
    overlay_.reset();
  }
  // count_built counts `count` elements just constructed in place after
  // the last one.
  void count_built(std::size_t count) {
    const std::size_t end = size_ + count;
    for (std::size_t c = chunk_of(std::uint32_t(size_)); c < chunks_.size() && chunk_start(c) < end; ++c)
      shares_[c].built = std::min(end - chunk_start(c), chunk_size(c));
    size_ = end;
  }

  void clear() noexcept {
    overlay_.reset();
    for (std::size_t c = 0; c < chunks_.size(); ++c) release_chunk(c);
    chunks_.clear();
    shares_.clear();
    size_ = 0;
    shared_.store(false, std::memory_order_relaxed);
  }

  std::vector<T*> chunks_;         // allocated by allocate_chunk(c), owned with others
  std::vector<ChunkShare> shares_;  // one per chunk
  std::size_t size_ = 0;            // elements constructed, from index 0 up
  // Set when a copy is taken from this arena or made as one; cleared once
  // the arena owns all its chunks alone again (unshare).
  mutable std::atomic<bool> shared_{false};
  std::unique_ptr<ElementOverlay<T>> overlay_;  // versions of elements of shared chunks
};

}  // namespace zol::smt::detail

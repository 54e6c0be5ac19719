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
// touches existing ones. Not thread-safe: the store's locks guard it.
#pragma once

#include <algorithm>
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

  ChunkedArena() = default;
  ChunkedArena(ChunkedArena&& other) noexcept
      : chunks_(std::move(other.chunks_)), size_(std::exchange(other.size_, 0)) {}
  ChunkedArena& operator=(ChunkedArena&& other) noexcept {
    if (this != &other) {
      clear();
      chunks_ = std::move(other.chunks_);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  // A copy allocates the same chunks and copies every constructed element
  // (one memcpy per chunk when T is trivially copyable). It delegates to the
  // default constructor so that, when a chunk allocation or an element copy
  // throws, the destructor frees what was copied so far.
  ChunkedArena(const ChunkedArena& other) : ChunkedArena() {
    chunks_.reserve(other.chunks_.size());
    for (std::size_t c = 0; c < other.chunks_.size(); ++c) {
      T* chunk = allocate_chunk(c);
      chunks_.push_back(chunk);
      const std::size_t begin = chunk_start(c);
      const std::size_t used = other.size_ > begin ? std::min(other.size_ - begin, chunk_size(c)) : 0;
      if constexpr (std::is_trivially_copyable_v<T>) {
        std::memcpy(static_cast<void*>(chunk), other.chunks_[c], used * sizeof(T));
        size_ = begin + used;
      } else {
        for (std::size_t i = 0; i < used; ++i) {
          new (chunk + i) T(other.chunks_[c][i]);
          size_ = begin + i + 1;  // a throwing copy leaves only constructed elements counted
        }
      }
    }
  }
  ChunkedArena& operator=(const ChunkedArena&) = delete;
  ~ChunkedArena() { clear(); }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return chunks_.empty() ? 0 : chunk_start(chunks_.size()); }

  T& operator[](std::uint32_t i) { return chunks_[chunk_of(i)][offset_of(i)]; }
  const T& operator[](std::uint32_t i) const { return chunks_[chunk_of(i)][offset_of(i)]; }

  // reserve allocates chunks until `extra` more elements fit without
  // allocating. When the reservation takes kFaultInBytes or more, the new
  // chunks' pages up to its end are faulted in on every core, unless
  // `touch` leaves that to the caller's writes.
  // Throws std::bad_alloc; on failure the arena is unchanged except for
  // chunks added (which hold no elements).
  void reserve(std::size_t extra, FirstTouch touch = FirstTouch::kAllCores) {
    internal_check(extra <= kMaxElements - size_, "a store holds fewer than 2^32 - 1 entries");
    const std::size_t first_new = chunks_.size();
    while (capacity() < size_ + extra) {
      chunks_.reserve(chunks_.size() + 1);
      chunks_.push_back(allocate_chunk(chunks_.size()));
    }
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

  // append_in_halves constructs elements [size(), size() + count), element
  // size() + i from make(i), and counts them; reserve must have made room.
  // The calling thread takes i from count − 1 down; from `shared_from`
  // elements on, it stops at count / 2 while another core takes the first
  // half from 0 up (run_beside). When make throws, the elements made so far
  // are destroyed, the arena is as it was, and the exception is rethrown
  // (the calling thread's first).
  template <class Make>
  void append_in_halves(std::size_t count, std::size_t shared_from, const Make& make) {
    internal_check(count <= capacity() - size_, "append_in_halves follows a reserve");
    const std::size_t first = size_;
    const auto at = [&](std::size_t i) { return &(*this)[std::uint32_t(first + i)]; };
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
    size_ += count;
  }

  // append_unset counts `count` more elements without writing them and
  // returns the index of the first; reserve must have made room. For plain
  // records only (their storage holds them as it is written): the caller
  // writes each before it is read.
  std::uint32_t append_unset(std::size_t count) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    internal_check(count <= capacity() - size_, "append_unset follows a reserve");
    const auto first = std::uint32_t(size_);
    size_ += count;
    return first;
  }

  // emplace_back constructs a new element from `args` at index size() and
  // returns that index; reserve must have made room. If the constructor
  // throws, nothing changes.
  template <class... Args>
  std::uint32_t emplace_back(Args&&... args) {
    internal_check(size_ < capacity(), "emplace_back follows a reserve");
    const auto i = std::uint32_t(size_);
    new (&(*this)[i]) T(std::forward<Args>(args)...);
    ++size_;
    return i;
  }

 private:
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

  void clear() noexcept {
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
      if constexpr (!std::is_trivially_destructible_v<T>) {
        const std::size_t begin = chunk_start(c);
        const std::size_t used = size_ > begin ? std::min(size_ - begin, chunk_size(c)) : 0;
        std::destroy_n(chunks_[c], used);
      }
      free_store_block(chunks_[c], chunk_size(c) * sizeof(T), alignof(T));
    }
    chunks_.clear();
    size_ = 0;
  }

  std::vector<T*> chunks_;  // owned, allocated by allocate_chunk(c)
  std::size_t size_ = 0;    // elements constructed, from index 0 up
};

}  // namespace zol::smt::detail

// allocate_store_block: the memory of the node store's arenas and index.
//
// A store of a million leaves holds hundreds of megabytes of slots, and a
// tree walk touches them at random: with 4 KiB pages nearly every step also
// misses the TLB. Blocks of 2 MiB and more are therefore aligned to 2 MiB
// and advised for transparent huge pages (Linux `madvise`); smaller blocks
// come from operator new as usual. The advice is a hint: where the kernel
// refuses it, the memory simply stays in small pages.
#pragma once

#include <cstddef>
#include <vector>

namespace zol::smt::detail {

// Blocks of at least this many bytes are huge-page aligned and advised.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// Reservations of at least this many bytes are faulted in on every core.
inline constexpr std::size_t kFaultInBytes = std::size_t{64} << 20;

// allocate_store_block returns `bytes` of memory aligned to `alignment`
// (at most 4096) or throws std::bad_alloc.
void* allocate_store_block(std::size_t bytes, std::size_t alignment);
// free_store_block releases a block from allocate_store_block with the
// same `bytes` and `alignment`.
void free_store_block(void* block, std::size_t bytes, std::size_t alignment) noexcept;
// touch_pages writes a zero byte into each page of the `bytes` at `block`,
// which must hold no object yet, so that the kernel backs them now. Safe on
// several threads at once for disjoint memory.
void touch_pages(void* block, std::size_t bytes) noexcept;

// release_pages hands the whole pages within [begin, end), memory that
// holds no object, back to the system; they read as zeros when next used.
void release_pages(void* begin, void* end) noexcept;

// release_unused_pages releases the pages of `v`'s storage past its last
// element, so that a large input consumed from the back shrinks as it goes.
template <class T>
void release_unused_pages(std::vector<T>& v) noexcept {
  release_pages(v.data() + v.size(), v.data() + v.capacity());
}

}  // namespace zol::smt::detail

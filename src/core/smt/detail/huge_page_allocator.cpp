#include "smt/detail/huge_page_allocator.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

namespace zol::smt::detail {
namespace {

constexpr std::size_t kPageBytes = 4096;  // the kernel's page, the unit it faults in and frees

}  // namespace

void* allocate_store_block(std::size_t bytes, std::size_t alignment) {
  if (bytes < kHugePageBytes) return ::operator new(bytes, std::align_val_t(alignment));
  if (bytes > std::numeric_limits<std::size_t>::max() - kHugePageBytes) throw std::bad_alloc();
  const std::size_t rounded = (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  void* block = std::aligned_alloc(kHugePageBytes, rounded);
  if (block == nullptr) throw std::bad_alloc();
  // Only a hint; failure leaves ordinary pages, which are merely slower.
  (void)madvise(block, rounded, MADV_HUGEPAGE);
  return block;
}

void free_store_block(void* block, std::size_t bytes, std::size_t alignment) noexcept {
  if (bytes < kHugePageBytes) {
    ::operator delete(block, std::align_val_t(alignment));
    return;
  }
  std::free(block);
}

void touch_pages(void* block, std::size_t bytes) noexcept {
  auto* bytes_of = static_cast<volatile unsigned char*>(block);
  for (std::size_t offset = 0; offset < bytes; offset += kPageBytes) bytes_of[offset] = 0;
}

void release_pages(void* begin, void* end) noexcept {
  constexpr std::uintptr_t kPageMask = kPageBytes - 1;
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(begin) + kPageMask) & ~kPageMask;
  const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(end) & ~kPageMask;
  // Only a saving; where the kernel refuses, the pages simply stay.
  if (first < last) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace zol::smt::detail

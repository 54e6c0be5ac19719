// Replacements of the global operator new and delete for the core test
// binary (see failing_allocator.h). Every form allocates with malloc or
// posix_memalign and frees with free, so the sanitizers still see each
// block; only the limit and the count are added.
#include "support/failing_allocator.h"

#include <atomic>
#include <cstdlib>
#include <limits>

namespace zol::testing {
namespace {

// The largest size_t means no limit, so an AllocationLimit built with this value behaves the same
// as having no limit at all.
constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

// Allocations the process may still make; kUnlimited outside a limit.
std::atomic<std::size_t> allowance{kUnlimited};
// Set when an allocation is refused. Only the AllocationLimit constructor clears it, so tripped
// reports refusals made since the latest limit was set.
std::atomic<bool> failed{false};
// Counts the non-null blocks handed out minus those released. live_allocations reads it, and
// blocks_left_by_failure compares two readings of it.
std::atomic<std::size_t> live{0};

// take_allowance counts one allocation against the limit, if one is alive,
// and tells whether it may go ahead.
bool take_allowance() {
  // When compare_exchange_weak fails, spuriously or because another thread took one, it reloads
  // `left` and the loop retries. For example, an allowance of 2 lets two calls through (2 to 1, 1
  // to 0), and the third call sets `failed` and is refused.
  std::size_t left = allowance.load(std::memory_order_relaxed);
  while (left != kUnlimited) {
    if (left == 0) {
      failed.store(true, std::memory_order_relaxed);
      return false;
    }
    if (allowance.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) break;
  }
  return true;
}

void* allocate(std::size_t size, std::size_t alignment) {
  if (!take_allowance()) return nullptr;
  // A request for 0 bytes becomes 1, so malloc returns a distinct block rather than a null
  // pointer, which would be read as a failure.
  if (size == 0) size = 1;
  void* block = nullptr;
  // malloc already meets any alignment up to max_align_t; only larger alignments need
  // posix_memalign.
  if (alignment <= alignof(std::max_align_t)) {
    block = std::malloc(size);
  } else if (posix_memalign(&block, alignment, size) != 0) {
    block = nullptr;
  }
  // Only blocks actually handed out are counted, matching release, which skips null.
  if (block != nullptr) live.fetch_add(1, std::memory_order_relaxed);
  return block;
}

// The throwing forms use this wrapper, while the nothrow forms call allocate and pass null back to
// the caller.
void* allocate_or_throw(std::size_t size, std::size_t alignment) {
  void* block = allocate(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void release(void* block) noexcept {
  // Deleting null must not lower the live count.
  if (block == nullptr) return;
  live.fetch_sub(1, std::memory_order_relaxed);
  std::free(block);
}

}  // namespace

AllocationLimit::AllocationLimit(std::size_t allowed) {
  // `failed` is cleared before the allowance is stored, so a refusal under the new limit cannot be
  // wiped out afterwards.
  failed.store(false);
  allowance.store(allowed);
}
AllocationLimit::~AllocationLimit() { allowance.store(kUnlimited); }
bool AllocationLimit::tripped() const { return failed.load(); }

std::size_t live_allocations() { return live.load(std::memory_order_relaxed); }

}  // namespace zol::testing

using zol::testing::allocate;
using zol::testing::allocate_or_throw;
using zol::testing::release;

// The plain forms pass this alignment, so they always take the malloc path.
constexpr std::size_t kPlain = alignof(std::max_align_t);

void* operator new(std::size_t size) { return allocate_or_throw(size, kPlain); }
void* operator new[](std::size_t size) { return allocate_or_throw(size, kPlain); }
void* operator new(std::size_t size, std::align_val_t a) {
  return allocate_or_throw(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return allocate_or_throw(size, std::size_t(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size, kPlain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size, kPlain);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocate(size, std::size_t(a));
}

// Every delete form ignores size and alignment, because free releases blocks from both malloc and
// posix_memalign.
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }

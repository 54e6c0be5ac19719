/*
 * Counts the machine's cores once; a reported zero becomes one.
 */
#include "base/parallel.h"

namespace zol {

std::size_t parallel_cores() noexcept {
  static const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return cores;
}

}  // namespace zol

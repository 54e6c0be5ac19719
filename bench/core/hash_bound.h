// What a hash bound is measured with: a benchmark compares a tree operation
// with the Keccak calls it cannot avoid, both on this thread's CPU clock, so
// that the ratio holds on a shared machine.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <ctime>

#include "base/keccak.h"

namespace zol::bench {

// Thread CPU time in nanoseconds.
inline double cpu_ns() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// keccak_loop_ns returns the CPU time of `calls` chained keccak256_concat
// calls: one 64-byte Keccak call each, as a fork or a leaf costs.
inline double keccak_loop_ns(std::size_t calls) {
  Digest256 a{}, b{};
  a[0] = 1;
  const double start = cpu_ns();
  for (std::size_t i = 0; i < calls; ++i) {
    a = keccak256_concat(a, b);
    benchmark::DoNotOptimize(a);
  }
  return cpu_ns() - start;
}

}  // namespace zol::bench

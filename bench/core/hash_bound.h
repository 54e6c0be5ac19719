// What a hash bound is measured with: a benchmark compares a tree operation
// with the Keccak calls it cannot avoid, both on this thread's CPU clock, so
// that the ratio holds on a shared machine. Operations that share their
// work out over the cores are timed on the process's CPU clock (all they
// cost) and on the wall clock (what the cores give, on a quiet machine).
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

// CPU time of every thread of the process, in nanoseconds: what work that a
// call shares out over the cores costs in all.
inline double process_cpu_ns() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Wall-clock time in nanoseconds: what such a call takes on a quiet machine.
inline double wall_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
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

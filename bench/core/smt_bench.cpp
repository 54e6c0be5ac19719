// Sparse Merkle tree benchmarks: update and get at 10^4..10^6 random keys,
// proof build + compile, deep_copy, memory per leaf, and one Keccak-256 call
// as the yardstick. Each update reports its hash bound: the Keccak calls it
// makes (one leaf hash plus one per fork on the key's path) times the
// single-call time measured in this run; each get reports its time against
// the same bound (a read hashes nothing, so the bound only scales it).
// scripts/bench_table.py shows an update against its bound (the counters
// update_ns and bound_ns); a read has no peer there, since it hashes nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <unistd.h>
#include <vector>

#include "base/keccak.h"
#include "hash_bound.h"
#include "tree_bench_words.h"
#include "smt/compile.h"
#include "smt/store_test_access.h"
#include "smt/tree.h"

namespace zol::smt {
namespace {

using zol::bench::cpu_ns;
using zol::bench::keccak_loop_ns;

using bench::BenchValue;
using bench::counter_word;
using bench::random_word;

using Tree = SparseMerkleTree<BenchValue>;

std::size_t rss_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * std::size_t(sysconf(_SC_PAGESIZE));
}

struct Fixture {
  Tree tree;
  std::vector<H256> keys;
  std::size_t rss_growth = 0;  // bytes the process grew by while building the tree
  double build_seconds = 0;    // wall time of the build
};

// fixture builds (once per size) a tree of `size` random keys.
Fixture& fixture(std::size_t size) {
  static std::map<std::size_t, std::unique_ptr<Fixture>> cache;
  auto& slot = cache[size];
  if (!slot) {
    slot = std::make_unique<Fixture>();
    std::mt19937_64 rng(size);
    slot->keys.reserve(size);
    for (std::size_t i = 0; i < size; ++i) slot->keys.push_back(random_word(rng));
    // The key list exists before the first sample, so the growth is the tree's.
    const std::size_t before = rss_bytes();
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < size; ++i)
      (void)slot->tree.update(slot->keys[i], BenchValue{counter_word(i)});
    slot->build_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    slot->rss_growth = rss_bytes() - before;
  }
  return *slot;
}

// keccak_calls returns the Keccak calls an overwrite of the present `key`
// makes: one leaf hash plus one merge per Pair on its path, which is one per
// sibling word in the key's own proof.
std::size_t keccak_calls(const Tree& tree, const H256& key) {
  return 1 + tree.merkle_proof(std::span(&key, 1)).value().proof.size();
}

// Key indices visited in a fixed pseudo-random order.
std::size_t pick(std::size_t i, std::size_t size) { return (i * 2654435761u + 17) % size; }

void BM_Keccak256Concat(benchmark::State& state) {
  Digest256 a{}, b{};
  a[0] = 1;
  for (auto _ : state) {
    a = keccak256_concat(a, b);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_Keccak256Concat)->Name("Tree/keccak256_concat");

// mean_keccak_calls returns the mean Keccak calls of an overwrite over a
// sample of the fixture's keys.
double mean_keccak_calls(const Fixture& f) {
  double calls = 0;
  for (std::size_t i = 0; i < 4096; ++i)
    calls += double(keccak_calls(f.tree, f.keys[pick(i, f.keys.size())]));
  return calls / 4096;
}

void BM_Update(benchmark::State& state) {
  Fixture& f = fixture(std::size_t(state.range(0)));
  const std::size_t n = f.keys.size();
  const double calls = mean_keccak_calls(f);

  // Each iteration is a batch of updates; after it, with the clock paused,
  // as many standalone Keccak calls as the batch made run on the same CPU
  // clock. Interleaving keeps both sides of the ratio under the same load.
  constexpr std::size_t kBatch = 64;
  const auto batch_calls = std::size_t(calls * kBatch + 0.5);
  std::uint64_t counter = 1ull << 40;
  std::size_t i = 0;
  double update_total = 0, keccak_total = 0, keccak_run = 0;
  for (auto _ : state) {
    const double start = cpu_ns();
    for (std::size_t j = 0; j < kBatch; ++j) {
      const auto root = f.tree.update(f.keys[pick(i++, n)], BenchValue{counter_word(counter++)});
      benchmark::DoNotOptimize(root);
    }
    update_total += cpu_ns() - start;
    state.PauseTiming();
    keccak_total += keccak_loop_ns(batch_calls);
    keccak_run += double(batch_calls);
    state.ResumeTiming();
  }
  const double updates = double(state.iterations() * kBatch);
  const double single = keccak_total / keccak_run;
  const double per_update = update_total / updates;
  const double bound = calls * single;
  state.SetItemsProcessed(std::int64_t(updates));
  state.counters["keccak_ns"] = single;
  state.counters["keccak_calls"] = calls;
  state.counters["bound_ns"] = bound;
  state.counters["update_ns"] = per_update;
  state.counters["ratio"] = per_update / bound;
}
BENCHMARK(BM_Update)
    ->Name("Tree/update")
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// Reads, timed like BM_Update: batches of gets on the thread CPU clock,
// each followed (clock paused) by as many Keccak calls as an overwrite of
// the same keys would make; `ratio` is a get's time over that write bound.
void BM_Get(benchmark::State& state) {
  Fixture& f = fixture(std::size_t(state.range(0)));
  const std::size_t n = f.keys.size();
  const double calls = mean_keccak_calls(f);
  constexpr std::size_t kBatch = 64;
  const auto batch_calls = std::size_t(calls * kBatch + 0.5);
  std::size_t i = 0;
  double get_total = 0, keccak_total = 0, keccak_run = 0;
  for (auto _ : state) {
    const double start = cpu_ns();
    for (std::size_t j = 0; j < kBatch; ++j) {
      const auto value = f.tree.get(f.keys[pick(i++, n)]);
      benchmark::DoNotOptimize(value);
    }
    get_total += cpu_ns() - start;
    state.PauseTiming();
    keccak_total += keccak_loop_ns(batch_calls);
    keccak_run += double(batch_calls);
    state.ResumeTiming();
  }
  const double gets = double(state.iterations() * kBatch);
  const double bound = calls * keccak_total / keccak_run;
  state.SetItemsProcessed(std::int64_t(gets));
  state.counters["keccak_ns"] = keccak_total / keccak_run;
  state.counters["bound_ns"] = bound;
  state.counters["get_ns"] = get_total / gets;
  state.counters["ratio"] = get_total / gets / bound;
}
BENCHMARK(BM_Get)
    ->Name("Tree/get")
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// Proof build + compile for range(0) present keys in the 10^5 tree.
void BM_ProofBuildCompile(benchmark::State& state) {
  Fixture& f = fixture(100'000);
  const std::size_t count = std::size_t(state.range(0));
  std::vector<H256> keys;
  std::vector<std::pair<H256, H256>> leaves;
  for (std::size_t i = 0; i < count; ++i) {
    keys.push_back(f.keys[pick(i * 7 + 3, f.keys.size())]);
    leaves.emplace_back(keys.back(), value_word(f.tree.get(keys.back()).value()));
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto record = f.tree.merkle_proof(keys);
    const auto compiled = compile(record.value(), leaves);
    bytes = compiled.value().program.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["program_bytes"] = double(bytes);
}
BENCHMARK(BM_ProofBuildCompile)
    ->Name("Tree/proof_build_compile")
    ->Arg(1)
    ->Arg(10)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);

void BM_DeepCopy(benchmark::State& state) {
  Fixture& f = fixture(std::size_t(state.range(0)));
  for (auto _ : state) {
    Tree copy = f.tree.deep_copy();
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_DeepCopy)
    ->Name("Tree/deep_copy")
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// Memory per leaf of the tree: the store's reserved memory (capacity × entry
// size) and the process RSS growth while building it, with the build time.
void BM_MemoryPerLeaf(benchmark::State& state) {
  Fixture& f = fixture(std::size_t(state.range(0)));
  const double leaves = double(f.keys.size());
  for (auto _ : state) {
    state.counters["map_bytes_per_leaf"] =
        double(testing::approximate_bytes(f.tree.store()).value()) / leaves;
    state.counters["rss_bytes_per_leaf"] = double(f.rss_growth) / leaves;
    state.counters["branch_entries"] = double(testing::branch_count(f.tree.store()).value());
    state.counters["build_s"] = f.build_seconds;
  }
}
BENCHMARK(BM_MemoryPerLeaf)
    ->Name("Tree/memory_per_leaf")
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// 10^7 leaves take a few GiB and minutes to build, so they run only when
// ZOL_BENCH_LARGE is set in the environment.
const bool kLargeRegistered = [] {
  if (std::getenv("ZOL_BENCH_LARGE") == nullptr) return false;
  constexpr std::int64_t kLarge = 10'000'000;
  benchmark::RegisterBenchmark("Tree/memory_per_leaf", BM_MemoryPerLeaf)
      ->Arg(kLarge)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Tree/update", BM_Update)
      ->Arg(kLarge)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Tree/get", BM_Get)
      ->Arg(kLarge)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Tree/deep_copy", BM_DeepCopy)
      ->Arg(kLarge)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
}  // namespace zol::smt

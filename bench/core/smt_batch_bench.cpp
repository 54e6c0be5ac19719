// Bulk build and batch writes of the sparse Merkle tree.
//
// Tree/bulk_build builds a tree of 10^5 or 10^6 random leaves at once and
// reports it against its hash bound: one leaf hash per leaf plus one merge
// per fork (n − 1 forks for n distinct keys), times one 64-byte Keccak call
// measured in the same run on one core; the value word is the value itself,
// so no value hash enters the bound. The build shares its leaf hashes out
// over the cores, so it is timed on the process's CPU clock (update_ns,
// ratio: all it costs) and on the wall clock (wall_ns, wall_ratio). Each
// iteration also builds the same tree one write at a time (singles_ns,
// singles_over_build).
//
// Tree/batch_write writes 10^4 random present keys of a 10^6-leaf tree as
// one batch, and in the same iteration another 10^4 one by one; it reports
// both times (batch_ns on the process's CPU clock, wall_ns, singles_ns),
// their ratios, and the batch against its hash bound: a leaf hash per key
// and a merge per fork on the union of the keys' paths.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "hash_bound.h"
#include "tree_bench_words.h"
#include "smt/tree.h"

namespace zol::smt {
namespace {

using zol::bench::cpu_ns;
using zol::bench::keccak_loop_ns;
using zol::bench::process_cpu_ns;
using zol::bench::wall_ns;

using bench::BenchValue;
using bench::counter_word;
using bench::random_word;

using Tree = SparseMerkleTree<BenchValue>;
using Pairs = std::vector<std::pair<H256, BenchValue>>;

// random_pairs returns `size` pairs under distinct random keys (a repeat
// among 10^6 random 256-bit keys does not happen).
const Pairs& random_pairs(std::size_t size) {
  static std::map<std::size_t, std::unique_ptr<Pairs>> cache;
  auto& pairs = cache[size];
  if (!pairs) {
    pairs = std::make_unique<Pairs>();
    std::mt19937_64 rng(size + 1);
    pairs->reserve(size);
    for (std::size_t i = 0; i < size; ++i)
      pairs->emplace_back(random_word(rng), BenchValue{counter_word(i)});
  }
  return *pairs;
}

void BM_BulkBuild(benchmark::State& state) {
  const Pairs& pairs = random_pairs(std::size_t(state.range(0)));
  const double calls = 2.0 * double(pairs.size()) - 1;
  double build_total = 0, build_wall = 0, singles_total = 0, keccak_total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Pairs input = pairs;
    state.ResumeTiming();
    const double wall_start = wall_ns();
    double start = process_cpu_ns();
    Tree tree = Tree::from_pairs(std::move(input));
    build_total += process_cpu_ns() - start;
    build_wall += wall_ns() - wall_start;
    benchmark::DoNotOptimize(tree.root());
    state.PauseTiming();
    tree = Tree();
    start = cpu_ns();
    for (const auto& [key, value] : pairs) benchmark::DoNotOptimize(tree.update(key, value));
    singles_total += cpu_ns() - start;
    tree = Tree();
    keccak_total += keccak_loop_ns(std::size_t(calls));
    state.ResumeTiming();
  }
  const double builds = double(state.iterations());
  const double bound = keccak_total / builds;
  state.counters["keccak_ns"] = keccak_total / (calls * builds);
  state.counters["keccak_calls"] = calls;
  state.counters["bound_ns"] = bound;
  state.counters["update_ns"] = build_total / builds;
  state.counters["ratio"] = build_total / builds / bound;
  state.counters["wall_ns"] = build_wall / builds;
  state.counters["wall_ratio"] = build_wall / builds / bound;
  state.counters["singles_ns"] = singles_total / builds;
  state.counters["singles_over_build"] = singles_total / build_total;
}
BENCHMARK(BM_BulkBuild)
    ->Name("Tree/bulk_build")
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Keys visited in a fixed pseudo-random order without repeats (the
// multiplier is prime to 10^6).
std::size_t pick(std::size_t i, std::size_t size) { return (i * 2654435761u + 17) % size; }

void BM_BatchWrite(benchmark::State& state) {
  constexpr std::size_t kTreeSize = 1'000'000;
  const auto batch_size = std::size_t(state.range(0));
  const Pairs& pairs = random_pairs(kTreeSize);
  static Tree tree = Tree::from_pairs(Pairs(pairs));
  std::uint64_t counter = 1ull << 40;
  std::size_t next = 0;
  double batch_total = 0, batch_wall = 0, singles_total = 0, keccak_total = 0, calls_total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Pairs batch, singles;
    std::vector<H256> keys;
    for (std::size_t i = 0; i < batch_size; ++i) {
      keys.push_back(pairs[pick(next++, kTreeSize)].first);
      batch.emplace_back(keys.back(), BenchValue{counter_word(counter++)});
    }
    for (std::size_t i = 0; i < batch_size; ++i)
      singles.emplace_back(pairs[pick(next++, kTreeSize)].first,
                           BenchValue{counter_word(counter++)});
    // Distinct present keys: a leaf hash each, a merge at each of the
    // keys' own meeting forks (one fewer than the keys) and one per sibling.
    const double calls =
        2.0 * double(batch_size) - 1 + double(tree.merkle_proof(keys).value().proof.size());
    state.ResumeTiming();

    const double wall_start = wall_ns();
    double start = process_cpu_ns();
    benchmark::DoNotOptimize(tree.apply_batch(std::move(batch)));
    batch_total += process_cpu_ns() - start;
    batch_wall += wall_ns() - wall_start;
    start = cpu_ns();
    for (auto& [key, value] : singles) benchmark::DoNotOptimize(tree.update(key, value));
    singles_total += cpu_ns() - start;

    state.PauseTiming();
    keccak_total += keccak_loop_ns(std::size_t(calls));
    calls_total += calls;
    state.ResumeTiming();
  }
  const double rounds = double(state.iterations());
  const double keccak = keccak_total / calls_total;
  state.counters["keccak_ns"] = keccak;
  state.counters["keccak_calls"] = calls_total / rounds;
  state.counters["bound_ns"] = keccak_total / rounds;
  state.counters["update_ns"] = batch_total / rounds;
  state.counters["batch_ns"] = batch_total / rounds;
  state.counters["singles_ns"] = singles_total / rounds;
  state.counters["singles_over_batch"] = singles_total / batch_total;
  state.counters["wall_ns"] = batch_wall / rounds;
  state.counters["singles_over_batch_wall"] = singles_total / batch_wall;
  state.counters["ratio"] = batch_total / keccak_total;
}
BENCHMARK(BM_BatchWrite)->Name("Tree/batch_write")->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zol::smt

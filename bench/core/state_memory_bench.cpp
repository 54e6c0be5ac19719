// Peak memory of a state tree built at once.
//
// State/from_leaves_memory builds a tree of 10^6 or 10^7 random Trader
// leaves with state::from_leaves, the input moved in as a caller (the
// Python binding, a follower restoring from its storage) does. Each
// iteration makes the input, resets the process's peak resident size
// (/proc/self/clear_refs) and builds; it reports the input, the tree and the
// peak while building, all above the resident size before the input, and
// peak_over_tree, the peak (input included) against the tree it leaves.
// Freed memory is handed back (malloc_trim) before the tree is measured, so
// that only the tree counts.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "decimal/parse.h"
#include "hash_bound.h"
#include "keys/key_codec.h"
#include "state/state_tree.h"

namespace zol::state {
namespace {

using zol::bench::wall_ns;

// status_bytes reads a "<field>: <n> kB" line of /proc/self/status.
double status_bytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field + ":")) return 1024.0 * std::stod(line.substr(field.size() + 1));
  throw std::runtime_error("no " + field + " in /proc/self/status");
}

void reset_peak() {
  std::ofstream clear_refs("/proc/self/clear_refs");
  clear_refs << "5";
  if (!clear_refs.flush()) throw std::runtime_error("cannot reset the peak resident size");
}

std::vector<KeyedItem> trader_leaves(std::size_t count) {
  std::mt19937_64 rng(count);
  std::vector<KeyedItem> leaves;
  leaves.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    primitives::TraderAddress address;
    for (std::uint8_t& byte : address.bytes) byte = std::uint8_t(rng());
    address.bytes[0] = 0;
    accounting::Trader trader;
    trader.avail_zol_balance = decimal::UnscaledI128::record(
        decimal::parse_decimal(std::to_string(i) + ".5").value());
    leaves.emplace_back(keys::encode_key(keys::TraderKey{address}), items::as_item(trader));
  }
  return leaves;
}

void BM_FromLeavesMemory(benchmark::State& state) {
  const auto count = std::size_t(state.range(0));
  double input = 0, tree_size = 0, peak = 0, wall = 0;
  for (auto _ : state) {
    state.PauseTiming();
    malloc_trim(0);
    const double baseline = status_bytes("VmRSS");
    std::vector<KeyedItem> leaves = trader_leaves(count);
    input = status_bytes("VmRSS") - baseline;
    reset_peak();
    state.ResumeTiming();
    const double start = wall_ns();
    Result<StateTree> tree = from_leaves(std::move(leaves), std::nullopt);
    wall = wall_ns() - start;
    state.PauseTiming();
    if (!tree) throw std::runtime_error(tree.error().message());
    std::vector<KeyedItem>().swap(leaves);
    malloc_trim(0);
    peak = status_bytes("VmHWM") - baseline;
    tree_size = status_bytes("VmRSS") - baseline;
    tree = Result<StateTree>{};
    state.ResumeTiming();
  }
  constexpr double kMiB = 1024.0 * 1024.0;
  state.counters["input_mib"] = input / kMiB;
  state.counters["tree_mib"] = tree_size / kMiB;
  state.counters["peak_mib"] = peak / kMiB;
  state.counters["peak_over_tree"] = peak / tree_size;
  state.counters["wall_s"] = wall / 1e9;
}
BENCHMARK(BM_FromLeavesMemory)
    ->Name("State/from_leaves_memory")
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace zol::state

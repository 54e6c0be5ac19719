// Checking a proof without the tree: state::verify_merkle_proof of 1,000
// present keys of a 10^6-leaf state tree, against its hash bound.
//
// The bound is the Keccak-256 permutations the check cannot avoid: one per
// leaf value (each item's ABI encoding fits one block), one per leaf hash
// and one per merge of two non-empty words (every 'P' and 'H' here, since
// every key is present), times one 64-byte call of the core measured in the
// same run on the same thread CPU clock. `ratio` is the check over it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "base/keccak.h"
#include "hash_bound.h"
#include "items/leaf_codec.h"
#include "smt/compile.h"
#include "state/proof_verification.h"
#include "state/state_tree.h"

namespace zol::state {
namespace {

using zol::bench::cpu_ns;
using zol::bench::keccak_loop_ns;

constexpr std::size_t kLeaves = 1'000'000;
constexpr std::size_t kProven = 1'000;
constexpr std::uint8_t kSignerKind = 8;  // key byte 0 of a signer

// A signer key (byte 0, then a 20-byte address) and a signer item.
H256 signer_key(std::mt19937_64& rng) {
  H256 key;
  key.bytes[0] = kSignerKind;
  for (std::size_t i = 1; i <= 20; ++i) key.bytes[i] = std::uint8_t(rng());
  return key;
}

items::Item signer_item(std::mt19937_64& rng) {
  items::Signer signer;
  for (auto& b : signer.inner.inner.bytes) b = std::uint8_t(rng());
  return items::as_item(signer);
}

struct Fixture {
  H256 root;
  std::vector<std::uint8_t> program;
  std::vector<ProofLeaf> leaves;
  std::size_t permutations = 0;  // the hash bound in Keccak-256 permutations
};

const Fixture& fixture() {
  static const Fixture f = [] {
    Fixture out;
    std::mt19937_64 rng(1);
    StateTree tree;
    std::vector<H256> keys;
    for (std::size_t i = 0; i < kLeaves; ++i) {
      keys.push_back(signer_key(rng));
      (void)write(tree, keys.back(), signer_item(rng)).value();
    }
    std::vector<H256> proven;
    for (std::size_t i = 0; i < kProven; ++i) proven.push_back(keys[(i * 2654435761u) % kLeaves]);
    out.program = merkle_proof(tree, proven).value().program;
    out.root = tree.root();
    for (const H256& key : proven) {
      const items::Item item = tree.get(key).value();
      out.permutations += items::abi_encoded_value(item).size() / 136 + 1;  // its leaf value
      out.leaves.emplace_back(key, item);
    }
    out.permutations += out.leaves.size();  // leaf hashes
    for (std::size_t pc = 0; pc < out.program.size();) {
      const std::uint8_t op = out.program[pc];
      if (op != smt::kOpLeaf) ++out.permutations;  // a merge of two non-empty words
      pc += op == smt::kOpLeaf ? 1 : op == smt::kOpProof ? 34 : 2;
    }
    return out;
  }();
  return f;
}

// Each iteration is one check; after it, with the clock paused, the bound's
// Keccak calls run on the same clock, so both sides see the same load.
void BM_VerifyMerkleProof(benchmark::State& state) {
  const Fixture& f = fixture();
  double verify_total = 0, keccak_total = 0;
  for (auto _ : state) {
    const double start = cpu_ns();
    const Result<bool> ok = verify_merkle_proof(f.root, f.program, f.leaves);
    verify_total += cpu_ns() - start;
    if (!ok || !*ok) state.SkipWithError("the proof does not verify");
    state.PauseTiming();
    keccak_total += keccak_loop_ns(f.permutations);
    state.ResumeTiming();
  }
  const double runs = double(state.iterations());
  state.counters["keccak_calls"] = double(f.permutations);
  state.counters["keccak_ns"] = keccak_total / runs / double(f.permutations);
  state.counters["bound_ns"] = keccak_total / runs;
  state.counters["verify_ns"] = verify_total / runs;
  state.counters["ratio"] = verify_total / keccak_total;
}
BENCHMARK(BM_VerifyMerkleProof)->Name("Tree/verify_merkle_proof/1000_of_1000000")
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zol::state

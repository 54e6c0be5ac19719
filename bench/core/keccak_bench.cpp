// Keccak-256 on the tree's input sizes: the in-house one-shot and two-part
// functions against Crypto++ hashing the same bytes in the same run, and the
// record hash (SipHash-1-3). A peer is named Peer/<peer>/<the benchmark it is
// measured against>, which is how scripts/bench_table.py pairs them.
#include <benchmark/benchmark.h>
#include <cryptopp/keccak.h>

#include <array>
#include <cstdint>

#include "base/keccak.h"
#include "base/log.h"
#include "base/siphash.h"

namespace {

template <std::size_t N>
std::array<std::uint8_t, N> input() {
  std::array<std::uint8_t, N> data;
  for (std::size_t i = 0; i < N; ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 7);
  return data;
}

template <std::size_t N>
void BM_Keccak_InHouse(benchmark::State& state) {
  auto data = input<N>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(data);
    benchmark::DoNotOptimize(zol::keccak256(data));
  }
}
BENCHMARK(BM_Keccak_InHouse<32>)->Name("Keccak/one_shot/32");
BENCHMARK(BM_Keccak_InHouse<64>)->Name("Keccak/one_shot/64");

void BM_Keccak_InHouseConcat64(benchmark::State& state) {
  auto a = input<32>(), b = input<32>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(zol::keccak256_concat(a, b));
  }
}
BENCHMARK(BM_Keccak_InHouseConcat64)->Name("Keccak/concat/2x32");

// Eight independent 64-byte messages per call: the time per message is the
// figure to hold against Keccak/concat/2x32.
void BM_Keccak_ConcatBatch(benchmark::State& state) {
  std::array<zol::Digest256, zol::kKeccakBatch> left, right, out;
  const zol::Digest256* lefts[zol::kKeccakBatch];
  const zol::Digest256* rights[zol::kKeccakBatch];
  zol::Digest256* outs[zol::kKeccakBatch];
  for (std::size_t i = 0; i < zol::kKeccakBatch; ++i) {
    left[i] = input<32>();
    right[i] = input<32>();
    left[i][0] = std::uint8_t(i);
    lefts[i] = &left[i];
    rights[i] = &right[i];
    outs[i] = &out[i];
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(left);
    zol::keccak256_concat_batch(zol::kKeccakBatch, lefts, rights, outs);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(std::int64_t(state.iterations() * zol::kKeccakBatch));
}
BENCHMARK(BM_Keccak_ConcatBatch)->Name("Keccak/concat_batch/8x64");

template <std::size_t N>
void BM_Keccak_CryptoPP(benchmark::State& state) {
  auto data = input<N>();
  std::array<std::uint8_t, 32> digest;
  for (auto _ : state) {
    benchmark::DoNotOptimize(data);
    CryptoPP::Keccak_256 hash;
    hash.CalculateDigest(digest.data(), data.data(), data.size());
    benchmark::DoNotOptimize(digest);
  }
}
BENCHMARK(BM_Keccak_CryptoPP<32>)->Name("Peer/CryptoPP::Keccak_256/Keccak/one_shot/32");
BENCHMARK(BM_Keccak_CryptoPP<64>)->Name("Peer/CryptoPP::Keccak_256/Keccak/one_shot/64");

// The same two halves fed to Crypto++ one after the other, as the in-house
// keccak256_concat takes them.
void BM_Keccak_CryptoPPConcat64(benchmark::State& state) {
  auto a = input<32>(), b = input<32>();
  std::array<std::uint8_t, 32> digest;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    CryptoPP::Keccak_256 hash;
    hash.Update(a.data(), a.size());
    hash.Update(b.data(), b.size());
    hash.Final(digest.data());
    benchmark::DoNotOptimize(digest);
  }
}
BENCHMARK(BM_Keccak_CryptoPPConcat64)->Name("Peer/CryptoPP::Keccak_256/Keccak/concat/2x32");

void BM_SipHash13_RecordOf40Bytes(benchmark::State& state) {
  auto data = input<40>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(data);
    benchmark::DoNotOptimize(zol::siphash13(data));
  }
}
BENCHMARK(BM_SipHash13_RecordOf40Bytes)->Name("Hash/siphash13/40");

// A disabled event through a sink that says no: the whole cost of an event
// site when nobody listens (no text is built).
bool never(zol::log::Level) noexcept { return false; }
void drop(zol::log::Level, std::string_view) noexcept {}
const zol::log::LogSink kSilent{&never, &drop};

void BM_Log_DisabledEvent(benchmark::State& state) {
  const zol::log::LogSink* previous = zol::log::current_sink();
  zol::log::install_sink(&kSilent);
  const std::string name = "snapshot";
  for (auto _ : state) zol::log::debug("Environment app context ", name, " ", 42);
  zol::log::install_sink(previous);
}
BENCHMARK(BM_Log_DisabledEvent)->Name("Log/disabled_event");

}  // namespace

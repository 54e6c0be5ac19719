// Decimal operations on typical amounts: at most 12 significant digits and
// at most 6 places. Each iteration cycles through a small table of operands
// so that branch prediction sees realistic variety.
#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

#include "decimal/decimal.h"

namespace zol::decimal {
namespace {

constexpr std::array<std::string_view, 8> kTexts = {
    "1234.56",    "0.015",  "98765.4321", "-250.5",
    "123456.789", "3.1415", "-0.000123",  "999999.999999",
};

std::array<Decimal, 8> amounts() {
  std::array<Decimal, 8> out{};
  // The eight texts are parsed once here, outside any timed loop, so the benchmarks that take
  // `amounts()` time only their own operation and not parsing.
  for (std::size_t i = 0; i < kTexts.size(); ++i) out[i] = *parse_plain(kTexts[i]);
  return out;
}

template <DecimalResult<Decimal> (*Op)(Decimal, Decimal)>
void BM_Binary(benchmark::State& state) {
  const std::array<Decimal, 8> v = amounts();
  std::size_t i = 0;
  for (auto _ : state) {
    // Each left operand is paired with the entry three places on, wrapping with the mask over the
    // eight entries. For example, i = 6 pairs v[6] ("-0.000123") with v[1] ("0.015"), so an
    // operand never meets itself.
    const DecimalResult<Decimal> r = Op(v[i & 7], v[(i + 3) & 7]);
    benchmark::DoNotOptimize(r);
    ++i;
  }
}
BENCHMARK(BM_Binary<add>)->Name("Decimal/add");
BENCHMARK(BM_Binary<sub>)->Name("Decimal/sub");
BENCHMARK(BM_Binary<mul>)->Name("Decimal/mul");
BENCHMARK(BM_Binary<div>)->Name("Decimal/div");
BENCHMARK(BM_Binary<rem>)->Name("Decimal/rem");

void BM_Compare(benchmark::State& state) {
  const std::array<Decimal, 8> v = amounts();
  std::size_t i = 0;
  for (auto _ : state) {
    // With no named result, DoNotOptimize is passed the call's value directly, so the comparison
    // cannot be dropped as dead code.
    benchmark::DoNotOptimize(compare(v[i & 7], v[(i + 3) & 7]));
    ++i;
  }
}
BENCHMARK(BM_Compare)->Name("Decimal/compare");

void BM_Hash(benchmark::State& state) {
  const std::array<Decimal, 8> v = amounts();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(hash_value(v[i & 7]));
    ++i;
  }
}
BENCHMARK(BM_Hash)->Name("Decimal/hash");

void BM_Parse(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    // The text is parsed afresh on every iteration, so this times the full parse_decimal path
    // rather than reusing values built by amounts().
    const DecimalResult<Decimal> r = parse_decimal(kTexts[i & 7]);
    benchmark::DoNotOptimize(r);
    ++i;
  }
}
BENCHMARK(BM_Parse)->Name("Decimal/parse");

void BM_Format(benchmark::State& state) {
  const std::array<Decimal, 8> v = amounts();
  std::size_t i = 0;
  // One buffer of kMaxTextLength bytes is reused by every iteration, so no allocation enters the
  // timing.
  char buf[kMaxTextLength];
  for (auto _ : state) {
    benchmark::DoNotOptimize(format_to(v[i & 7], buf));
    // ClobberMemory makes the writes into buf count as observed, so formatting into the buffer is
    // not elided.
    benchmark::ClobberMemory();
    ++i;
  }
}
BENCHMARK(BM_Format)->Name("Decimal/format");

void BM_Record(benchmark::State& state) {
  const std::array<Decimal, 8> v = amounts();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(UnscaledI128::record(v[i & 7]));
    ++i;
  }
}
BENCHMARK(BM_Record)->Name("Decimal/record");

void BM_FromDouble(benchmark::State& state) {
  // There are four inputs here, so the index is masked with 3 instead of 7.
  constexpr std::array<double, 4> kFloats = {1234.56, 0.015, -250.5, 3.1415};
  std::size_t i = 0;
  for (auto _ : state) {
    const DecimalResult<Decimal> r = from_double(kFloats[i & 3]);
    benchmark::DoNotOptimize(r);
    ++i;
  }
}
BENCHMARK(BM_FromDouble)->Name("Decimal/from_double");

}  // namespace
}  // namespace zol::decimal

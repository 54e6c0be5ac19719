// Parsing and evaluating specification texts, per byte of text.
//
// The example specification and texts of about 1 KB, 100 KB and 1 MB made of
// many fields; the time per byte should not grow with the text. The peer is
// nlohmann's DOM parser on a JSON object with the same fields, measured in
// the same run, named Peer/<peer>/<our benchmark> as keccak_bench.cpp says.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "specs/eval.h"

namespace zol::specs {
namespace {

constexpr std::string_view kExample =
    "(SingleNamePerpetual :underlying \"ETH\" :tick-size 0.1 :max-order-notional 1000000 "
    ":max-taker-price-deviation 0.02 :min-order-size 0.0001)";

// field_name spells `i` in letters, so every keyword is distinct.
std::string field_name(std::size_t i) {
  std::string name = "field-";
  do {
    name += char('a' + i % 26);
    i /= 26;
  } while (i != 0);
  return name;
}

// Both texts carry the same fields: alternately a number and a text.
struct Texts {
  std::string spec;
  std::string json;
};

Texts texts_of_size(std::size_t bytes) {
  Texts t{"(SingleNamePerpetual :underlying \"ETH\"", "{\"underlying\": \"ETH\""};
  for (std::size_t i = 0; t.spec.size() < bytes; ++i) {
    const std::string name = field_name(i);
    const std::string value = i % 2 == 0 ? "1234.5678" : "\"some text\"";
    t.spec += " :" + name + " " + value;
    t.json += ", \"" + name + "\": " + value;
  }
  t.spec += ")";
  t.json += "}";
  return t;
}

void count_bytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(std::int64_t(state.iterations() * bytes));
  state.counters["time/byte"] = benchmark::Counter(double(state.iterations() * bytes),
                                                   benchmark::Counter::kIsRate |
                                                       benchmark::Counter::kInvert);
}

void BM_EvalExample(benchmark::State& state) {
  for (auto _ : state) {
    Result<Expr> r = eval_from_str(kExample);
    benchmark::DoNotOptimize(r);
  }
  count_bytes(state, kExample.size());
}
BENCHMARK(BM_EvalExample)->Name("Specs/eval_from_str/example");

void BM_EvalFields(benchmark::State& state) {
  const std::string text = texts_of_size(std::size_t(state.range(0))).spec;
  if (!eval_from_str(text)) state.SkipWithError("the text does not evaluate");
  for (auto _ : state) {
    Result<Expr> r = eval_from_str(text);
    benchmark::DoNotOptimize(r);
  }
  count_bytes(state, text.size());
}
BENCHMARK(BM_EvalFields)
    ->Name("Specs/eval_from_str/fields")
    ->Arg(1 << 10)
    ->Arg(100 << 10)
    ->Arg(1 << 20);

void BM_JsonPeer(benchmark::State& state) {
  const std::string text = texts_of_size(std::size_t(state.range(0))).json;
  for (auto _ : state) {
    nlohmann::json j = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(j);
  }
  count_bytes(state, text.size());
}
BENCHMARK(BM_JsonPeer)
    ->Name("Peer/nlohmann::json::parse/Specs/eval_from_str/fields")
    ->Arg(1 << 10)
    ->Arg(100 << 10)
    ->Arg(1 << 20);

}  // namespace
}  // namespace zol::specs

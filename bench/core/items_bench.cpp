// Leaf values of typical items (ABI encoding, then Keccak-256) next to
// Keccak-256 of the same bytes alone, so the encoding's own cost reads as
// the difference: a Trader (five static words), a two-entry Strategy
// (dynamic, 24 words) and an EpochMetadata with 10 ordinals (dynamic, 29
// words). Decoding the same bytes back into an item is measured too.
// Peers follow keccak_bench.cpp's naming: Peer/<peer>/<our benchmark>.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "base/keccak.h"
#include "decimal/decimal.h"
#include "items/leaf_codec.h"

namespace zol::items {
namespace {

UnscaledI128 amount(std::string_view text) {
  return UnscaledI128::record(decimal::parse_decimal(text).value());
}

primitives::TokenAddress token(std::uint8_t fill) {
  primitives::TokenAddress address;
  address.bytes.fill(fill);
  return address;
}

Item trader() {
  return as_item(accounting::Trader{amount("1234.567891"), amount("10"), {{1, 2, 3}}, true});
}

Item strategy() {
  accounting::Strategy s{accounting::parse_strategy_id("main").value(), {}, {}, 10, false};
  s.avail_collateral.assign(token(1), amount("250000.5"));
  s.avail_collateral.assign(token(2), amount("17.25"));
  s.locked_collateral.assign(token(1), amount("100"));
  s.locked_collateral.assign(token(2), amount("0.000001"));
  return as_item(s);
}

Item epoch_metadata() {
  EpochMetadata epoch{amount("98765.4321"), {}};
  const char* symbols[] = {"ETHP", "BTCP", "SOLP", "ETHFH", "ETHFM",
                           "BTCFH", "BTCFM", "DOGEP", "LINKP", "AVAXP"};
  std::uint64_t ordinal = 1000;
  for (const char* s : symbols)
    epoch.next_book_ordinals[primitives::parse_product_symbol(s).value()] = ordinal++;
  return as_item(epoch);
}

template <Item (*Make)()>
void BM_LeafValue(benchmark::State& state) {
  const Item item = Make();
  for (auto _ : state) benchmark::DoNotOptimize(leaf_value(item));
  state.SetLabel(std::to_string(abi_encoded_value(item).size()) + " bytes");
}

// Eight leaf values at once, as the bulk paths work them out.
template <Item (*Make)()>
void BM_ValueWords(benchmark::State& state) {
  const Item item = Make();
  const Item* items[kKeccakBatch];
  for (const Item*& each : items) each = &item;
  std::array<H256, kKeccakBatch> words;
  for (auto _ : state) {
    value_words(items, words);
    benchmark::DoNotOptimize(words);
  }
}

template <Item (*Make)()>
void BM_EightLeafValues(benchmark::State& state) {
  const Item item = Make();
  for (auto _ : state)
    for (std::size_t i = 0; i < kKeccakBatch; ++i) benchmark::DoNotOptimize(leaf_value(item));
}

template <Item (*Make)()>
void BM_KeccakAlone(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = abi_encoded_value(Make());
  for (auto _ : state) benchmark::DoNotOptimize(keccak256(bytes));
  state.SetLabel(std::to_string(bytes.size()) + " bytes");
}

template <Item (*Make)()>
void BM_Decode(benchmark::State& state) {
  const Item item = Make();
  const std::vector<std::uint8_t> bytes = abi_encoded_value(item);
  for (auto _ : state) benchmark::DoNotOptimize(abi_decode_value_into_item(item_kind(item), bytes));
}

// Keccak-256 of the encoded bytes alone is the peer of each leaf value: the
// least a leaf value can cost, so the ratio shows what the encoding adds.
BENCHMARK(BM_LeafValue<trader>)->Name("Leaf/value/Trader");
BENCHMARK(BM_KeccakAlone<trader>)
    ->Name("Peer/keccak256_of_the_encoding/Leaf/value/Trader");
BENCHMARK(BM_ValueWords<trader>)->Name("Leaf/value_words/8xTrader");
BENCHMARK(BM_EightLeafValues<trader>)->Name("Peer/eight_leaf_value_calls/Leaf/value_words/8xTrader");
BENCHMARK(BM_LeafValue<strategy>)->Name("Leaf/value/Strategy2");
BENCHMARK(BM_KeccakAlone<strategy>)
    ->Name("Peer/keccak256_of_the_encoding/Leaf/value/Strategy2");
BENCHMARK(BM_LeafValue<epoch_metadata>)->Name("Leaf/value/EpochMetadata10");
BENCHMARK(BM_KeccakAlone<epoch_metadata>)
    ->Name("Peer/keccak256_of_the_encoding/Leaf/value/EpochMetadata10");
BENCHMARK(BM_Decode<trader>)->Name("Leaf/decode/Trader");
BENCHMARK(BM_Decode<strategy>)->Name("Leaf/decode/Strategy2");
BENCHMARK(BM_Decode<epoch_metadata>)->Name("Leaf/decode/EpochMetadata10");

}  // namespace
}  // namespace zol::items

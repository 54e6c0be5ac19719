// The verified-state key records and the item discriminants.
//
// Every item of the verified state lives under a 32-byte key: its kind's
// discriminant byte, the key's fields in a fixed byte order, zeros to the
// end (key_codec.h). Fields below are in declaration order, which governs
// equality, the order `<` and the record hash input; it is not always the
// byte order of the key (PositionKey puts its symbol first in the bytes).
// The specs and tradable-product keys share only the frame rules
// here; their payloads belong to the product-specs area.
#pragma once

#include <array>
#include <compare>
#include <cstdint>

#include "keys/strategy_id_hash.h"
#include "primitives/byte_values.h"
#include "primitives/product_symbol.h"

namespace zol::keys {

using primitives::Bytes25;
using primitives::ProductSymbol;
using primitives::TraderAddress;

// Item discriminants: byte 0 of every key and the kind word of every leaf.
enum class Discriminant : std::uint8_t {
  kEmpty = 0,
  kTrader = 1,
  kStrategy = 2,
  kPosition = 3,
  kBookOrder = 4,
  kPrice = 5,
  kInsuranceFund = 6,
  kStats = 7,
  kSigner = 8,
  kSpecs = 9,
  kInsuranceFundContribution = 10,
  kEpochMetadata = 11,
  kTradableProduct = 12,
};

constexpr std::uint8_t discriminant_byte(Discriminant d) { return static_cast<std::uint8_t>(d); }

struct SignerAddress {
  TraderAddress inner;
  friend auto operator<=>(const SignerAddress&, const SignerAddress&) = default;
};

struct InsuranceFundContributorAddress {
  TraderAddress inner;
  friend auto operator<=>(const InsuranceFundContributorAddress&,
                          const InsuranceFundContributorAddress&) = default;
};

struct TraderKey {
  TraderAddress inner;
  friend auto operator<=>(const TraderKey&, const TraderKey&) = default;
};

struct StrategyKey {
  TraderAddress trader_address;
  StrategyIdHash strategy_id_hash;
  friend auto operator<=>(const StrategyKey&, const StrategyKey&) = default;
};

struct PositionKey {
  TraderAddress trader_address;
  StrategyIdHash strategy_id_hash;
  ProductSymbol symbol;
  friend auto operator<=>(const PositionKey&, const PositionKey&) = default;
};

struct BookOrderKey {
  ProductSymbol symbol;
  Bytes25 order_hash;
  friend auto operator<=>(const BookOrderKey&, const BookOrderKey&) = default;
};

struct PriceKey {
  ProductSymbol symbol;
  Bytes25 index_price_hash;
  friend auto operator<=>(const PriceKey&, const PriceKey&) = default;
};

// The insurance fund's name: "OrganicInsuranceFund" and 11 zero bytes.
inline constexpr std::array<std::uint8_t, 31> kInsuranceFundName = {
    'O', 'r', 'g', 'a', 'n', 'i', 'c', 'I', 'n', 's', 'u', 'r', 'a', 'n', 'c', 'e',
    'F', 'u', 'n', 'd', 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0};

// The one insurance fund key; default construction gives it.
struct InsuranceFundKey {
  std::array<std::uint8_t, 31> name = kInsuranceFundName;
  friend auto operator<=>(const InsuranceFundKey&, const InsuranceFundKey&) = default;
};

struct StatsKey {
  TraderAddress trader;
  friend auto operator<=>(const StatsKey&, const StatsKey&) = default;
};

struct SignerKey {
  SignerAddress inner;
  friend auto operator<=>(const SignerKey&, const SignerKey&) = default;
};

struct InsuranceFundContributionKey {
  InsuranceFundContributorAddress inner;
  friend auto operator<=>(const InsuranceFundContributionKey&,
                          const InsuranceFundContributionKey&) = default;
};

struct EpochMetadataKey {
  std::uint64_t epoch_id = 0;
  friend auto operator<=>(const EpochMetadataKey&, const EpochMetadataKey&) = default;
};

// Conversions between keys that share fields.
inline PositionKey as_position_key(const StrategyKey& key, const ProductSymbol& symbol) {
  return {key.trader_address, key.strategy_id_hash, symbol};
}
inline StrategyKey as_strategy_key(const PositionKey& key) {
  return {key.trader_address, key.strategy_id_hash};
}
inline TraderKey as_trader_key(const StatsKey& key) { return {key.trader}; }

}  // namespace zol::keys

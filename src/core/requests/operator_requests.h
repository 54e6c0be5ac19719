// Operator commands: the requests the operators themselves issue, next to
// the intents traders sign. None carries a signature; the index price alone
// has a hash of its own, the value the price item of its market is keyed by.
//
// Each record's fields, in declaration order, fix its debug form and the
// order of its dictionary form. Dictionary forms are the request envelope's
// (request_envelope.h): {"t": variant name, "c": content}, field names in
// camelCase.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "accounting/price_metadata.h"
#include "base/record.h"
#include "base/siphash.h"
#include "decimal/recorded.h"
#include "primitives/byte_values.h"
#include "primitives/product_symbol.h"
#include "primitives/stamped_time_value.h"
#include "specs/quarter.h"
#include "specs/tradable_product.h"

namespace zol::requests {

using decimal::UnscaledI128;
using primitives::StampedTimeValue;

// IndexPrice: a price update of one market from the price feed.
struct IndexPrice {
  primitives::ProductSymbol symbol;
  UnscaledI128 price;       // the current price in the source exchange
  UnscaledI128 prev_price;  // the previous update, to prove none was skipped
  accounting::PriceMetadata metadata;
  std::uint64_t timestamp = 0;

  static constexpr std::string_view kRecordName = "IndexPrice";
  static constexpr auto kFields = std::tuple{
      Field{"symbol", &IndexPrice::symbol}, Field{"price", &IndexPrice::price},
      Field{"prev_price", &IndexPrice::prev_price}, Field{"metadata", &IndexPrice::metadata},
      Field{"timestamp", &IndexPrice::timestamp}};
};

// Block: an Ethereum block number, posted by the block producer. Debug
// form `Block(26)`.
struct Block {
  std::uint64_t number = 0;
};

struct AdvanceEpoch {
  std::uint64_t epoch_id = 0;
  StampedTimeValue time;

  static constexpr std::string_view kRecordName = "AdvanceEpoch";
  static constexpr auto kFields =
      std::tuple{Field{"epoch_id", &AdvanceEpoch::epoch_id}, Field{"time", &AdvanceEpoch::time}};
};

// The settlement work an epoch covers; the variant index is the order below.
struct TradeMining {
  friend bool operator==(const TradeMining&, const TradeMining&) = default;
};
struct PnlRealization {
  friend bool operator==(const PnlRealization&, const PnlRealization&) = default;
};
struct FundingDistribution {
  friend bool operator==(const FundingDistribution&, const FundingDistribution&) = default;
};
struct FuturesExpiry {
  specs::Quarter quarter;
  friend bool operator==(const FuturesExpiry&, const FuturesExpiry&) = default;
};
using SettlementActionValue =
    std::variant<TradeMining, PnlRealization, FundingDistribution, FuturesExpiry>;

// debug_form returns `TradeMining`, `PnlRealization`, `FundingDistribution`
// or `FuturesExpiry { quarter: March }`.
std::string debug_form(const SettlementActionValue& action);

// SettlementAction: the record holding one action (the Python class).
// Debug form `SettlementAction { inner: TradeMining }`.
struct SettlementAction {
  SettlementActionValue inner;

  static constexpr std::string_view kRecordName = "SettlementAction";
  static constexpr auto kFields = std::tuple{Field{"inner", &SettlementAction::inner}};
  friend bool operator==(const SettlementAction&, const SettlementAction&) = default;
};

// hash_append writes the record hash input: the variant index as 8
// little-endian bytes, then for FuturesExpiry the quarter's single byte.
void hash_append(SipHasher13& hasher, const SettlementAction& action);

struct AdvanceSettlementEpoch {
  std::uint64_t epoch_id = 0;  // the settlement epoch id
  StampedTimeValue time;
  std::vector<SettlementActionValue> actions;  // the actions this epoch covers

  static constexpr std::string_view kRecordName = "AdvanceSettlementEpoch";
  static constexpr auto kFields = std::tuple{Field{"epoch_id", &AdvanceSettlementEpoch::epoch_id},
                                             Field{"time", &AdvanceSettlementEpoch::time},
                                             Field{"actions", &AdvanceSettlementEpoch::actions}};
};

struct MintPriceCheckpoint {
  std::uint64_t time_value = 0;

  static constexpr std::string_view kRecordName = "MintPriceCheckpoint";
  static constexpr auto kFields = std::tuple{Field{"time_value", &MintPriceCheckpoint::time_value}};
};

// UpdateProductListings: tradable products to list and to delist, sent by
// the operator's clock tick from the wall-clock time.
struct UpdateProductListings {
  std::vector<specs::TradableProductKey> additions;
  std::vector<specs::TradableProductKey> removals;

  static constexpr std::string_view kRecordName = "UpdateProductListings";
  static constexpr auto kFields =
      std::tuple{Field{"additions", &UpdateProductListings::additions},
                 Field{"removals", &UpdateProductListings::removals}};
};

// index_price_hash returns the first 25 bytes of the Keccak-256 digest of
// the ABI encoding of the single tuple (bytes32 short text of the symbol,
// uint256 I128 word of price, of prev_price, metadata token, uint256
// timestamp), where the metadata token is (uint256 variant index) or, for an
// index fund, (uint256 2, (bytes32[] symbols, uint256[] I128 words of the
// recorded weights)) in symbol order. Negative prices hash like any other.
primitives::Bytes25 index_price_hash(const IndexPrice& price);

// index_price_encoding returns the bytes index_price_hash digests.
std::vector<std::uint8_t> index_price_encoding(const IndexPrice& price);

// Debug forms: the generated record forms, and `Block(26)`. The metadata of
// an index price prints as its variant name, or `IndexFundPerpetual({"ETH":
// 0.5, ...})` with the weights as given.
std::string debug_form(const IndexPrice& price);
std::string debug_form(const Block& block);
std::string debug_form(const AdvanceEpoch& advance);
std::string debug_form(const AdvanceSettlementEpoch& advance);
std::string debug_form(const MintPriceCheckpoint& checkpoint);
std::string debug_form(const UpdateProductListings& listings);
std::string debug_form(const SettlementAction& action);

// to_json of an action: {"t": "tradeMining"} ... {"t": "futuresExpiry",
// "c": {"quarter": "March"}}; the names start in lower case.
nlohmann::ordered_json to_json(const SettlementActionValue& action);

// block_quantity returns "0x" + the number's hex digits without leading
// zeros ("0x0" for zero), the content of the Block command.
std::string block_quantity(std::uint64_t number);

}  // namespace zol::requests

namespace zol::accounting {

// debug_form of the metadata an index price carries.
std::string debug_form(const PriceMetadata& metadata);

}  // namespace zol::accounting

// The item records of the verified state that belong to no other area:
// book orders, trader statistics, signers' release hashes, product
// specification texts, epoch metadata and tradable products.
//
// Accounting owns the others (Trader, Strategy, Position, Price,
// InsuranceFund, InsuranceFundContribution; see accounting/). Fields are in
// declaration order, which fixes the debug form, equality and the leaf
// encoding (items/tokenize.h). Amounts are recorded amounts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "absl/container/btree_map.h"
#include "base/record.h"
#include "decimal/recorded.h"
#include "keys/strategy_id_hash.h"
#include "primitives/byte_values.h"
#include "primitives/order_side.h"
#include "primitives/product_symbol.h"

namespace zol::items {

using decimal::UnscaledI128;
using keys::StrategyIdHash;
using primitives::Hash;
using primitives::OrderSide;
using primitives::ProductSymbol;
using primitives::TraderAddress;

// A bid or ask resting in the order book (a maker order).
struct BookOrder {
  OrderSide side = OrderSide::kBid;
  UnscaledI128 amount;
  UnscaledI128 price;                // offered to takers
  TraderAddress trader_address;      // the maker
  StrategyIdHash strategy_id_hash;   // the maker's strategy
  std::uint64_t book_ordinal = 0;    // per-market sequence of inclusion in the book
  std::uint64_t time_value = 0;      // time stamp of the post-order transaction

  static constexpr std::string_view kRecordName = "BookOrder";
  static constexpr auto kFields = std::tuple{
      Field{"side", &BookOrder::side},
      Field{"amount", &BookOrder::amount},
      Field{"price", &BookOrder::price},
      Field{"trader_address", &BookOrder::trader_address},
      Field{"strategy_id_hash", &BookOrder::strategy_id_hash},
      Field{"book_ordinal", &BookOrder::book_ordinal},
      Field{"time_value", &BookOrder::time_value}};
  // Recorded amounts are normalised, so equal representations are equal values.
  friend bool operator==(const BookOrder&, const BookOrder&) = default;
};

// A trader's volumes during the current trade-mining period.
struct Stats {
  UnscaledI128 maker_volume;
  UnscaledI128 taker_volume;

  static constexpr std::string_view kRecordName = "Stats";
  static constexpr auto kFields = std::tuple{Field{"maker_volume", &Stats::maker_volume},
                                             Field{"taker_volume", &Stats::taker_volume}};
  friend bool operator==(const Stats&, const Stats&) = default;
};

// The release hash stored for a signer address. Debug form:
// `ReleaseHash(Hash(0x…))`.
struct ReleaseHash {
  Hash inner;
  friend bool operator==(const ReleaseHash&, const ReleaseHash&) = default;
};
std::string debug_form(const ReleaseHash& hash);

struct Signer {
  ReleaseHash inner;

  static constexpr std::string_view kRecordName = "Signer";
  static constexpr auto kFields = std::tuple{Field{"inner", &Signer::inner}};
  friend bool operator==(const Signer&, const Signer&) = default;
};

// The text of a product specification expression, stored unchanged; the
// product-specs area evaluates it. Debug form: `SpecsExpr("…")`.
struct SpecsExpr {
  std::string text;
  friend bool operator==(const SpecsExpr&, const SpecsExpr&) = default;
};
std::string debug_form(const SpecsExpr& expr);

struct Specs {
  SpecsExpr inner;

  static constexpr std::string_view kRecordName = "Specs";
  static constexpr auto kFields = std::tuple{Field{"inner", &Specs::inner}};
  friend bool operator==(const Specs&, const Specs&) = default;
};

// PackedSymbolOrder orders symbols by their packed bytes compared byte by
// byte (the order of the leaf encoding), reading the six bytes as one
// big-endian integer instead of calling memcmp per comparison.
struct PackedSymbolOrder {
  static std::uint64_t key(const ProductSymbol& symbol) {
    std::uint64_t k = 0;
    for (std::uint8_t b : symbol.bytes) k = k << 8 | b;
    return k;
  }
  bool operator()(const ProductSymbol& a, const ProductSymbol& b) const { return key(a) < key(b); }
};

// Next book ordinal per active market. Kept in the order of the leaf
// encoding, so iteration (debug form, Python dict) is deterministic although
// callers must not rely on it. A B-tree keeps a market's worth of entries in
// one node: reading a leaf allocates once, not once per entry.
using BookOrdinals = absl::btree_map<ProductSymbol, std::uint64_t, PackedSymbolOrder>;

// Metadata of an epoch that has been transitioned.
struct EpochMetadata {
  // The ZOL fees collected in this epoch, distributed among custodians at a
  // valid checkpoint.
  UnscaledI128 zol_fee_pool;
  // Logged at the end of the epoch so that follower nodes can rebuild the
  // market index from the tree.
  BookOrdinals next_book_ordinals;

  static constexpr std::string_view kRecordName = "EpochMetadata";
  static constexpr auto kFields =
      std::tuple{Field{"zol_fee_pool", &EpochMetadata::zol_fee_pool},
                 Field{"next_book_ordinals", &EpochMetadata::next_book_ordinals}};
  friend bool operator==(const EpochMetadata&, const EpochMetadata&) = default;
};

// A tradable product: all of its content is in its key.
struct TradableProduct {
  static constexpr std::string_view kRecordName = "TradableProduct";
  static constexpr auto kFields = std::tuple{};
  friend bool operator==(const TradableProduct&, const TradableProduct&) = default;
};

// is_void: whether the record counts as empty. A zero amount is one whose
// mantissa is zero, whatever its sign or scale.
inline bool is_void(const BookOrder& order) { return order.amount.value().is_zero(); }
inline bool is_void(const Stats& stats) {
  return stats.maker_volume.value().is_zero() && stats.taker_volume.value().is_zero();
}
inline bool is_void(const Signer&) { return false; }
inline bool is_void(const Specs& specs) { return specs.inner.text.empty(); }
inline bool is_void(const EpochMetadata&) { return false; }
inline bool is_void(const TradableProduct&) { return false; }

}  // namespace zol::items

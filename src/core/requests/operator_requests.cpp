/*
 * Encodes and hashes index prices, and gives debug and JSON forms of settlement actions and other
 * operator commands. index_price_encoding builds an ABI token tree, opening a tuple, adding
 * leaves, then closing it, and encodes the root. index_price_hash keeps the first 25 bytes of that
 * encoding's Keccak-256. Settlement actions are dispatched through std::visit with an Overloaded
 * visitor, or by variant index when hashing. Every open_tuple or open_array call must be paired
 * with a close, or the tree's nesting shifts.
 */
#include "requests/operator_requests.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "abi/encode.h"
#include "abi/token.h"
#include "base/debug_format.h"
#include "base/keccak.h"
#include "decimal/format.h"
#include "primitives/short_text.h"
#include "primitives/underlying_symbol.h"
#include "requests/request_tags.h"

namespace zol::requests {
namespace {

using Json = nlohmann::ordered_json;

// Overloaded merges several lambdas into one visitor by inheriting each call operator. Aggregate
// initialization with deduced bases lets the call sites list the lambdas directly.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};

// The amount goes through decimal::to_i128 before to_abi_word, so a negative price is encoded
// instead of rejected.
void add_amount(abi::TokenTree& tree, UnscaledI128 amount) {
  tree.add_uint(decimal::to_abi_word(decimal::to_i128(amount)));
}

// The metadata's token: (index) or (2, (symbols, weights)).
void add_metadata(abi::TokenTree& tree, const accounting::PriceMetadata& metadata) {
  // The outer tuple always holds the variant index. Only an index fund adds the nested (symbols,
  // weights) tuple after it.
  tree.open_tuple();
  tree.add_uint(static_cast<std::uint64_t>(metadata.index()));
  if (const auto* fund = std::get_if<accounting::IndexFundPerpetualMetadata>(&metadata)) {
    tree.open_tuple();
    tree.open_array();
    // Both loops walk the same weights container, so the i-th symbol pairs with the i-th weight in
    // the two arrays.
    for (const auto& [symbol, weight] : fund->weights)
      tree.add_fixed_bytes(primitives::underlying_short_text(symbol).bytes);
    tree.close();
    tree.open_array();
    for (const auto& [symbol, weight] : fund->weights)
      add_amount(tree, UnscaledI128::record(weight));
    tree.close();
    tree.close();
  }
  tree.close();
}

}  // namespace

// The tuple fields are added in the order symbol, price, prev_price, metadata, timestamp, and
// changing that order changes every index price hash.
std::vector<std::uint8_t> index_price_encoding(const IndexPrice& price) {
  // The short text of a packed symbol's text always fits (at most 6 bytes).
  const primitives::Bytes32 symbol =
      primitives::short_text_from_unchecked(primitives::product_symbol_text(price.symbol));
  abi::TokenTree tree;
  tree.open_tuple();
  tree.add_fixed_bytes(symbol.bytes);
  add_amount(tree, price.price);
  add_amount(tree, price.prev_price);
  add_metadata(tree, price.metadata);
  tree.add_uint(price.timestamp);
  tree.close();
  return abi::encode(tree.root());
}

primitives::Bytes25 index_price_hash(const IndexPrice& price) {
  const Digest256 digest = keccak256(index_price_encoding(price));
  primitives::Bytes25 out;
  // Only the leading 25 of the digest's 32 bytes are kept.
  std::copy_n(digest.begin(), out.bytes.size(), out.bytes.begin());
  return out;
}

std::string debug_form(const SettlementActionValue& action) {
  return std::visit(Overloaded{
                        [](const TradeMining&) { return std::string("TradeMining"); },
                        [](const PnlRealization&) { return std::string("PnlRealization"); },
                        [](const FundingDistribution&) {
                          return std::string("FundingDistribution");
                        },
                        [](const FuturesExpiry& expiry) {
                          return DebugStruct("FuturesExpiry")
                              .field("quarter", specs::quarter_text(expiry.quarter))
                              .finish();
                        },
                    },
                    action);
}

// Each alternative writes its variant index as a u64; for example, PnlRealization writes 1. Only
// FuturesExpiry appends a second value, its quarter as one byte, so two expiries differ only by
// quarter.
void hash_append(SipHasher13& hasher, const SettlementAction& action) {
  hasher.write_u64(action.inner.index());
  if (const auto* expiry = std::get_if<FuturesExpiry>(&action.inner))
    hasher.write_u8(static_cast<std::uint8_t>(expiry->quarter));
}

std::string debug_form(const IndexPrice& price) { return record_debug_form(price); }
std::string debug_form(const Block& block) { return "Block(" + std::to_string(block.number) + ")"; }
std::string debug_form(const AdvanceEpoch& advance) { return record_debug_form(advance); }
std::string debug_form(const AdvanceSettlementEpoch& advance) {
  return record_debug_form(advance);
}
std::string debug_form(const MintPriceCheckpoint& checkpoint) {
  return record_debug_form(checkpoint);
}
std::string debug_form(const UpdateProductListings& listings) {
  return record_debug_form(listings);
}
std::string debug_form(const SettlementAction& action) { return record_debug_form(action); }

Json to_json(const SettlementActionValue& action) {
  // Each lambda takes the tag at its alternative's position in SettlementActionValue. Only
  // FuturesExpiry carries a "c" object.
  return std::visit(Overloaded{
                        [](const TradeMining&) { return Json{{"t", kSettlementActionTags[0]}}; },
                        [](const PnlRealization&) { return Json{{"t", kSettlementActionTags[1]}}; },
                        [](const FundingDistribution&) {
                          return Json{{"t", kSettlementActionTags[2]}};
                        },
                        [](const FuturesExpiry& expiry) {
                          const Json content{{"quarter", specs::quarter_text(expiry.quarter)}};
                          return Json{{"t", kSettlementActionTags[3]}, {"c", content}};
                        },
                    },
                    action);
}

std::string block_quantity(std::uint64_t number) {
  // Seventeen chars hold the at most 16 hex digits of a 64-bit value plus the terminator. For
  // example, 26 gives "1a", returned as "0x1a", and zero gives "0", returned as "0x0".
  char digits[17];
  const int n = std::snprintf(digits, sizeof digits, "%llx", static_cast<unsigned long long>(number));
  return "0x" + std::string(digits, static_cast<std::size_t>(n));
}

}  // namespace zol::requests

namespace zol::accounting {

std::string debug_form(const PriceMetadata& metadata) {
  // Indices 0, 1 and 3 have fixed names. Any other index falls through to the index-fund path,
  // where std::get assumes alternative IndexFundPerpetualMetadata.
  switch (metadata.index()) {
    case 0: return "Empty";
    case 1: return "SingleNamePerpetual";
    case 3: return "QuarterlyExpiryFuture";
    default: break;
  }
  std::string out = "IndexFundPerpetual({";
  bool first = true;
  for (const auto& [symbol, weight] : std::get<IndexFundPerpetualMetadata>(metadata).weights) {
    // A ", " separator goes before every entry except the first, so a single weight prints with no
    // separator.
    if (!first) out += ", ";
    first = false;
    out += primitives::debug_form(symbol) + ": " + decimal::to_string(weight);
  }
  return out + "})";
}

}  // namespace zol::accounting

// Tradable products: what a specification key lists at a given time, and
// the key each listed product is stored under.
//
// A perpetual's key lists one product; a quarterly futures key lists the
// current quarter's future and the next one, and during the last 7 days
// before the current quarter's expiry (the boundary instant included) also
// the one after. So a future is listed from 7 days before the expiry two
// quarters before its own until its own expiry instant.
//
// TradableProductKey payload (the bytes after the discriminant 12):
//   L = 2 + name length, the specs key payload (specs_key.h),
//   c, then c bytes of CBOR: null (c = 1) or {0: 0, 1: quarter} (c = 5).
// The verified-state key holds 31 payload bytes, so the names that fit are
// at most 26 bytes without parameters and 22 with them. A key that would
// not fit is refused when it is made, never cut.
#pragma once

#include <array>
#include <compare>
#include <optional>
#include <span>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/error.h"
#include "base/h256.h"
#include "base/siphash.h"
#include "primitives/product_symbol.h"
#include "specs/quarter.h"
#include "specs/specs_key.h"

namespace zol::specs {

// TradableProductParameters is a tagged union with one variant,
// QuarterlyExpiryFuture(quarter): the quarter of a listed future.
struct TradableProductParameters {
  Quarter quarter;
  friend auto operator<=>(const TradableProductParameters&,
                          const TradableProductParameters&) = default;
};

// TradableProductKey: order by specs, then absent parameters before present
// ones, then quarter. Build with make_tradable_product_key, which refuses
// keys whose payload would exceed the key; encoding such a key otherwise
// throws InternalError.
struct TradableProductKey {
  SpecsKey specs;
  std::optional<TradableProductParameters> parameters;  // present for a future
  friend auto operator<=>(const TradableProductKey&, const TradableProductKey&) = default;
};

inline constexpr std::size_t kTradableProductPayloadBytes = 31;

// make_tradable_product_key returns the key. Error: Other "Specs name <name>
// is too long for a tradable product key" when its payload would exceed 31
// bytes (a name of more than 26 bytes, or 22 with parameters).
[[nodiscard]] Result<TradableProductKey> make_tradable_product_key(
    SpecsKey specs, std::optional<TradableProductParameters> parameters);

// encode_tradable_product_key_payload returns the payload bytes (at most 31).
std::vector<std::uint8_t> encode_tradable_product_key_payload(const TradableProductKey& key);

// decode_tradable_product_key_payload reads the 31 bytes after the
// discriminant. Errors: decode_specs_key_payload's Other error; the CBOR
// part's Serialization error (detail/parameters_cbor.h). Bytes after the
// CBOR part are not examined. Length bytes that point past the 31 bytes, or
// below the specs payload they enclose, throw InternalError, as does a kind
// code of 5 or more.
[[nodiscard]] Result<TradableProductKey> decode_tradable_product_key_payload(
    std::span<const std::uint8_t, kTradableProductPayloadBytes> payload);

// encode_key returns the 32-byte key: 12, the payload, zeros.
H256 encode_key(const TradableProductKey& key);

// decode_tradable_product_key reads a 32-byte key: "Expected a tradable
// product key, got B", then the payload's errors.
[[nodiscard]] Result<TradableProductKey> decode_tradable_product_key(const H256& key);

// product_symbol returns the symbol the key stands for: the specs name with
// every "{}" replaced by the quarter's letter (by nothing without
// parameters), read as a product symbol. A name that does not read as one
// throws InternalError with the reader's message.
primitives::ProductSymbol product_symbol(const TradableProductKey& key);

// current_tradable_products returns the keys `specs` lists at `t`, in this
// order: nothing for gateway and KYC keys; the one key without parameters
// for a perpetual; for futures the current quarter, the next one and, when
// the current quarter expires within 7 days of t, the one after that.
// Emits the debug event "Current tradable products: " + their debug forms.
// Error: make_tradable_product_key's, for a name too long for the keys.
[[nodiscard]] Result<std::vector<TradableProductKey>> current_tradable_products(
    const SpecsKey& specs, Instant t);

// Debug forms: `QuarterlyExpiryFuture(March)`; `TradableProductKey { specs:
// SpecsKey { ... }, parameters: Some(QuarterlyExpiryFuture(March)) }` or
// `parameters: None`.
std::string debug_form(const TradableProductParameters& parameters);
std::string debug_form(const TradableProductKey& key);

// Record hash inputs: the quarter's discriminant byte; the specs key's
// input, then 8 little-endian bytes 0 (absent) or 1 (present) and, when
// present, the quarter's byte.
void hash_append(SipHasher13& hasher, const TradableProductParameters& parameters);
void hash_append(SipHasher13& hasher, const TradableProductKey& key);

// Serialized forms: {"t": "QuarterlyExpiryFuture", "c": "March"} and
// {"specs": {...}, "parameters": {...} or null}.
nlohmann::ordered_json to_json(const TradableProductParameters& parameters);
nlohmann::ordered_json to_json(const TradableProductKey& key);

}  // namespace zol::specs

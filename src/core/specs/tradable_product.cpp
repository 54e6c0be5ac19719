/*
 * Builds, encodes and decodes the keys of tradable products, and lists the products a
 * specification key offers at a given time. make_tradable_product_key checks the payload size up
 * front with payload_size, so encode_tradable_product_key_payload can treat an oversized key as an
 * internal failure instead of cutting it. Encoding and decoding frame the specs payload and the
 * CBOR parameters part, each behind its own length byte. current_tradable_products sends every
 * listed key through make_tradable_product_key, so a name that is too long fails the whole list.
 * The remaining functions give a key's symbol, debug, hash and JSON forms.
 */
#include "specs/tradable_product.h"

#include <nlohmann/json.hpp>

#include "base/debug_format.h"
#include "base/internal_error.h"
#include "base/log.h"
#include "keys/key_codec.h"
#include "specs/detail/parameters_cbor.h"

namespace zol::specs {
namespace {

// Payload bytes besides the specs payload: L, c, and the CBOR part.
constexpr std::size_t kFramingBytes = 2;
// A CBOR null, the parameters part of a key without parameters, is one byte.
constexpr std::size_t kNullBytes = 1;
// The CBOR map {0: 0, 1: quarter} takes five bytes.
constexpr std::size_t kQuarterBytes = 5;

// Adds the L and c bytes, the specs payload (kind code, name length byte, name) and the CBOR part.
// For example, "ETHF{}" (6 bytes) with parameters gives 2 + 2 + 6 + 5 = 15, and a 22-byte name
// with parameters gives exactly 31, the limit.
std::size_t payload_size(const SpecsKey& specs, bool has_parameters) {
  return kFramingBytes + 2 + specs.name.size() + (has_parameters ? kQuarterBytes : kNullBytes);
}

}  // namespace

Result<TradableProductKey> make_tradable_product_key(
    SpecsKey specs, std::optional<TradableProductParameters> parameters) {
  // This runs before `specs` is moved, so the error message can still quote the name.
  if (payload_size(specs, parameters.has_value()) > kTradableProductPayloadBytes) {
    return std::unexpected(
        Error::other("Specs name " + specs.name + " is too long for a tradable product key"));
  }
  return TradableProductKey{std::move(specs), parameters};
}

std::vector<std::uint8_t> encode_tradable_product_key_payload(const TradableProductKey& key) {
  // Keys made through make_tradable_product_key always pass this check; an aggregate built
  // directly with a longer name throws here instead.
  internal_check(
      payload_size(key.specs, key.parameters.has_value()) <= kTradableProductPayloadBytes,
      "a tradable product key that fits its 31 payload bytes");
  const std::vector<std::uint8_t> specs = encode_specs_key_payload(key.specs);
  const std::vector<std::uint8_t> cbor = detail::encode_parameters_cbor(
      key.parameters ? std::optional<Quarter>(key.parameters->quarter) : std::nullopt);
  std::vector<std::uint8_t> out;
  out.reserve(kFramingBytes + specs.size() + cbor.size());
  // L fits in one byte because the check above bounds the whole payload to 31 bytes.
  out.push_back(static_cast<std::uint8_t>(specs.size()));
  out.insert(out.end(), specs.begin(), specs.end());
  out.push_back(static_cast<std::uint8_t>(cbor.size()));
  out.insert(out.end(), cbor.begin(), cbor.end());
  return out;
}

Result<TradableProductKey> decode_tradable_product_key_payload(
    std::span<const std::uint8_t, kTradableProductPayloadBytes> payload) {
  // The length must stay below 30 so that payload[specs_length + 1], the CBOR length byte, lies
  // inside the 31 bytes.
  const std::size_t specs_length = payload[0];
  internal_check(specs_length < kTradableProductPayloadBytes - 1,
                 "a specs payload length that leaves room for the CBOR length");
  // A length below 2 cannot hold the kind and name length bytes.
  internal_check(specs_length >= 2, "a specs payload length of at least 2");
  // The specs decoder sees exactly L bytes, so a name length that points past them throws there.
  Result<SpecsKey> specs = decode_specs_key_payload(payload.subspan(1, specs_length));
  if (!specs) return std::unexpected(std::move(specs.error()));
  // For example, L = 8 for "ETHF{}" puts c at index 9 and the CBOR bytes from index 10 on.
  const std::size_t cbor_at = specs_length + 2;
  const std::size_t cbor_length = payload[specs_length + 1];
  internal_check(cbor_at + cbor_length <= kTradableProductPayloadBytes,
                 "a CBOR part within the 31 payload bytes");
  Result<std::optional<Quarter>> quarter =
      detail::decode_parameters_cbor(payload.subspan(cbor_at, cbor_length));
  if (!quarter) return std::unexpected(std::move(quarter.error()));
  std::optional<TradableProductParameters> parameters;
  // A CBOR null decodes to no quarter, which becomes absent parameters.
  if (*quarter) parameters = TradableProductParameters{**quarter};
  return TradableProductKey{std::move(*specs), parameters};
}

H256 encode_key(const TradableProductKey& key) {
  return keys::encode_tradable_product_key_frame(encode_tradable_product_key_payload(key));
}

Result<TradableProductKey> decode_tradable_product_key(const H256& key) {
  const auto payload = keys::check_tradable_product_key_frame(key);
  if (!payload) return std::unexpected(payload.error());
  return decode_tradable_product_key_payload(*payload);
}

primitives::ProductSymbol product_symbol(const TradableProductKey& key) {
  const std::string letter =
      key.parameters ? std::string(1, quarter_letter(key.parameters->quarter)) : std::string();
  std::string text;
  const std::string_view name = key.specs.name;
  for (std::size_t i = 0; i < name.size();) {
    // At the last byte, substr yields one character, which never matches, so a lone "{" or "}" is
    // copied as it is. For example, "ETHF{}" without parameters gives "ETHF".
    if (name.substr(i, 2) == "{}") {
      text += letter;
      i += 2;
    } else {
      text += name[i++];
    }
  }
  Result<primitives::ProductSymbol> symbol = primitives::parse_product_symbol(text);
  if (!symbol) internal_failure(symbol.error().message());
  return *symbol;
}

Result<std::vector<TradableProductKey>> current_tradable_products(const SpecsKey& specs,
                                                                   Instant t) {
  // Each entry is one product's parameters; nullopt stands for a perpetual's single product.
  std::vector<std::optional<TradableProductParameters>> listed;
  switch (specs.kind) {
    case SpecsKind::kMarketGateway:
    case SpecsKind::kKyc: break;
    case SpecsKind::kSingleNamePerpetual:
    case SpecsKind::kIndexFundPerpetual: listed.push_back(std::nullopt); break;
    case SpecsKind::kQuarterlyExpiryFuture: {
      const Quarter q = find_quarter(t);
      listed.push_back(TradableProductParameters{q});
      listed.push_back(TradableProductParameters{next(q)});
      // The boundary is included: with q expiring exactly 168 hours after t, three quarters are
      // listed; at 8 days, only two.
      if (expiry_date_after(q, t) - t <= std::chrono::nanoseconds(std::chrono::hours(168))) {
        listed.push_back(TradableProductParameters{next(next(q))});
      }
      break;
    }
  }
  std::vector<TradableProductKey> out;
  out.reserve(listed.size());
  for (const auto& parameters : listed) {
    Result<TradableProductKey> key = make_tradable_product_key(specs, parameters);
    if (!key) return std::unexpected(std::move(key.error()));
    out.push_back(std::move(*key));
  }
  // The joined list is built only when debug logging is on.
  if (log::enabled(log::Level::kDebug)) {
    std::string list = "[";
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (i != 0) list += ", ";
      list += debug_form(out[i]);
    }
    log::debug("Current tradable products: ", list + "]");
  }
  return out;
}

std::string debug_form(const TradableProductParameters& parameters) {
  return "QuarterlyExpiryFuture(" + std::string(quarter_text(parameters.quarter)) + ")";
}

std::string debug_form(const TradableProductKey& key) {
  return DebugStruct("TradableProductKey")
      .field("specs", debug_form(key.specs))
      .field("parameters",
             key.parameters ? "Some(" + debug_form(*key.parameters) + ")" : std::string("None"))
      .finish();
}

void hash_append(SipHasher13& hasher, const TradableProductParameters& parameters) {
  hasher.write_u8(static_cast<std::uint8_t>(parameters.quarter));
}

void hash_append(SipHasher13& hasher, const TradableProductKey& key) {
  hash_append(hasher, key.specs);
  // The presence flag precedes the quarter byte, so an absent key and a present one never feed the
  // same bytes after the specs input.
  hasher.write_u64(key.parameters ? 1 : 0);
  if (key.parameters) hash_append(hasher, *key.parameters);
}

nlohmann::ordered_json to_json(const TradableProductParameters& parameters) {
  return nlohmann::ordered_json{{"t", "QuarterlyExpiryFuture"},
                                {"c", quarter_text(parameters.quarter)}};
}

nlohmann::ordered_json to_json(const TradableProductKey& key) {
  return nlohmann::ordered_json{
      {"specs", to_json(key.specs)},
      {"parameters", key.parameters ? to_json(*key.parameters) : nlohmann::ordered_json()}};
}

}  // namespace zol::specs

// Specification kinds and the key a product specification is stored under.
//
// A `SpecsKey` names the kind of a specification and the market (or family
// of markets) it describes: "ETHP" for the ETH perpetual, "ETHF{}" for the
// ETH quarterly futures, where "{}" stands for each listed quarter's letter.
//
// Payload (the bytes after 9, 0 in the 32-byte verified-state key, and
// inside a tradable product key): the kind's key code, the name's UTF-8
// length n (at most 28), the name's bytes; 2 + n bytes in all.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/error.h"
#include "base/h256.h"
#include "base/siphash.h"

namespace zol::specs {

// Specification kinds; the value is the discriminant (declaration order),
// which differs from the key code written into keys.
enum class SpecsKind : std::uint8_t {
  kSingleNamePerpetual = 0,    // text "SINGLENAMEPERP", key code 0
  kIndexFundPerpetual = 1,     // text "INDEXFUNDPERP", key code 2
  kQuarterlyExpiryFuture = 2,  // text "QUARTERLYEXPIRYFUTURE", key code 4
  kMarketGateway = 3,          // text "GATEWAY", key code 1
  kKyc = 4,                    // text "KYC", key code 3
};

// specs_kind_text returns the serialized text form, e.g. "SINGLENAMEPERP".
std::string_view specs_kind_text(SpecsKind kind);

// specs_kind_name returns the variant name of debug forms, e.g.
// "SingleNamePerpetual", "KYC".
std::string_view specs_kind_name(SpecsKind kind);

// specs_kind_key_code returns the byte written into keys.
std::uint8_t specs_kind_key_code(SpecsKind kind);

// parse_specs_kind reads one of the five text forms, exactly (upper case).
// Error: Parse "Unable to parse <text> as SpecsKind".
[[nodiscard]] Result<SpecsKind> parse_specs_kind(std::string_view text);

// has_lifecycle is true for quarterly futures, false for the two perpetual
// kinds and nullopt for gateways and KYC.
std::optional<bool> has_lifecycle(SpecsKind kind);

inline constexpr std::size_t kMaxSpecsNameBytes = 28;

// SpecsKey: order by kind discriminant, then name byte by byte (a proper
// prefix first). Build with make_specs_key, which keeps the name within
// kMaxSpecsNameBytes; encoding a longer name throws InternalError.
struct SpecsKey {
  SpecsKind kind;
  std::string name;  // UTF-8, at most kMaxSpecsNameBytes bytes
  friend auto operator<=>(const SpecsKey&, const SpecsKey&) = default;
};

// make_specs_key returns the key. Error: Other "Specs name too long " + name
// when the name has more than 28 bytes.
[[nodiscard]] Result<SpecsKey> make_specs_key(SpecsKind kind, std::string name);

// encode_specs_key_payload returns the 2 + n payload bytes.
std::vector<std::uint8_t> encode_specs_key_payload(const SpecsKey& key);

// decode_specs_key_payload reads a payload from `bytes` (the 30 bytes after a
// specs key's frame, or the L bytes a tradable product key announces); bytes
// after the name are not examined and the name is decoded as UTF-8 with
// U+FFFD for invalid sequences. Error: Other "Given size greater than
// available storage " + `bytes` as a decimal list, when the name length byte
// exceeds 28. A key code of 5 or more throws InternalError "Unexpected specs
// kind discriminant <code>", and so does input shorter than the lengths it
// announces.
[[nodiscard]] Result<SpecsKey> decode_specs_key_payload(std::span<const std::uint8_t> bytes);

// encode_key returns the 32-byte key: 9, 0, the payload, zeros.
H256 encode_key(const SpecsKey& key);

// decode_specs_key reads a 32-byte key: the frame's errors ("Expected a specs
// key, got B", "Expected the Ethereum chain discriminant, got B"), then
// decode_specs_key_payload's.
[[nodiscard]] Result<SpecsKey> decode_specs_key(const H256& key);

// debug_form returns `SpecsKey { kind: SingleNamePerpetual, name: "ETHP" }`.
std::string debug_form(const SpecsKey& key);

// hash_append writes the record hash input: the kind's discriminant as 8
// little-endian bytes, the name's bytes, the byte 0xFF.
void hash_append(SipHasher13& hasher, const SpecsKey& key);

// to_json returns the serialized form {"kind": "SINGLENAMEPERP", "name": "ETHP"}.
nlohmann::ordered_json to_json(const SpecsKey& key);

}  // namespace zol::specs

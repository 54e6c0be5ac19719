/*
 * Describes each specs kind by a table of its text form, display name and key code. On that table
 * it builds the parsing of kind texts, the compact byte payload of a SpecsKey, the 256-bit key
 * that frames that payload, and the key's debug, hash and JSON forms. Key codes differ from
 * discriminants, so a second table maps each code back to its kind. encode_specs_key_payload and
 * decode_specs_key_payload must agree on the layout: kind code, name length, then the name bytes.
 */
#include "specs/specs_key.h"

#include <array>
#include <nlohmann/json.hpp>

#include "base/debug_format.h"
#include "base/internal_error.h"
#include "base/utf8.h"
#include "keys/key_codec.h"

namespace zol::specs {
namespace {

struct KindInfo {
  std::string_view text;
  std::string_view name;
  // The byte stored first in a key payload; it is not the enum value, e.g. MarketGateway has
  // discriminant 3 but code 1.
  std::uint8_t key_code;
};

// Indexed by discriminant.
constexpr std::array<KindInfo, 5> kKinds = {{
    {"SINGLENAMEPERP", "SingleNamePerpetual", 0},
    {"INDEXFUNDPERP", "IndexFundPerpetual", 2},
    {"QUARTERLYEXPIRYFUTURE", "QuarterlyExpiryFuture", 4},
    {"GATEWAY", "MarketGateway", 1},
    {"KYC", "KYC", 3},
}};

// Indexed by key code.
constexpr std::array<SpecsKind, 5> kKindOfKeyCode = {
    SpecsKind::kSingleNamePerpetual, SpecsKind::kMarketGateway, SpecsKind::kIndexFundPerpetual,
    SpecsKind::kKyc, SpecsKind::kQuarterlyExpiryFuture,
};

const KindInfo& kind_info(SpecsKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

}  // namespace

std::string_view specs_kind_text(SpecsKind kind) { return kind_info(kind).text; }
std::string_view specs_kind_name(SpecsKind kind) { return kind_info(kind).name; }
std::uint8_t specs_kind_key_code(SpecsKind kind) { return kind_info(kind).key_code; }

Result<SpecsKind> parse_specs_kind(std::string_view text) {
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    // Matches the text form exactly and case-sensitively; a display name such as
    // "SingleNamePerpetual" is not accepted.
    if (kKinds[i].text == text) return static_cast<SpecsKind>(i);
  }
  return std::unexpected(Error::parse("Unable to parse " + std::string(text) + " as SpecsKind"));
}

std::optional<bool> has_lifecycle(SpecsKind kind) {
  switch (kind) {
    case SpecsKind::kSingleNamePerpetual:
    case SpecsKind::kIndexFundPerpetual: return false;
    case SpecsKind::kQuarterlyExpiryFuture: return true;
    case SpecsKind::kMarketGateway:
    case SpecsKind::kKyc: return std::nullopt;
  }
  // Reached only for a value outside the enumerators.
  internal_failure("specs kind out of range");
}

Result<SpecsKey> make_specs_key(SpecsKind kind, std::string name) {
  // The limit counts bytes, so a name made of multibyte characters reaches it in fewer characters.
  if (name.size() > kMaxSpecsNameBytes) {
    return std::unexpected(Error::other("Specs name too long " + name));
  }
  return SpecsKey{kind, std::move(name)};
}

std::vector<std::uint8_t> encode_specs_key_payload(const SpecsKey& key) {
  internal_check(key.name.size() <= kMaxSpecsNameBytes, "specs name of at most 28 bytes");
  std::vector<std::uint8_t> out;
  // Layout: key code, name length, name bytes; e.g. IndexFundPerpetual with name "BTCX" encodes as
  // 2, 4 and then the four name bytes, six bytes in all.
  out.reserve(2 + key.name.size());
  out.push_back(specs_kind_key_code(key.kind));
  // The length fits in one byte because it was checked against the name limit above.
  out.push_back(static_cast<std::uint8_t>(key.name.size()));
  out.insert(out.end(), key.name.begin(), key.name.end());
  return out;
}

Result<SpecsKey> decode_specs_key_payload(std::span<const std::uint8_t> bytes) {
  internal_check(bytes.size() >= 2, "a specs key payload of at least 2 bytes");
  const std::uint8_t code = bytes[0];
  // An unknown code is an internal failure, whereas an overlong length below is an ordinary error
  // result.
  if (code >= kKindOfKeyCode.size()) {
    internal_failure("Unexpected specs kind discriminant " + std::to_string(code));
  }
  const std::size_t length = bytes[1];
  if (length > kMaxSpecsNameBytes) {
    return std::unexpected(
        Error::other("Given size greater than available storage " + debug_byte_list(bytes)));
  }
  // Any bytes after the stated name length are ignored.
  internal_check(bytes.size() >= 2 + length, "a specs key payload as long as its name length");
  // Invalid UTF-8 in the name is replaced rather than rejected, so decoding and then encoding may
  // not give back the same bytes.
  return SpecsKey{kKindOfKeyCode[code], decode_utf8_lossy(bytes.subspan(2, length))};
}

H256 encode_key(const SpecsKey& key) {
  return keys::encode_specs_key_frame(encode_specs_key_payload(key));
}

Result<SpecsKey> decode_specs_key(const H256& key) {
  const auto payload = keys::check_specs_key_frame(key);
  if (!payload) return std::unexpected(payload.error());
  return decode_specs_key_payload(*payload);
}

std::string debug_form(const SpecsKey& key) {
  return DebugStruct("SpecsKey")
      .field("kind", specs_kind_name(key.kind))
      .field("name", debug_quote(key.name))
      .finish();
}

void hash_append(SipHasher13& hasher, const SpecsKey& key) {
  // Hashes the discriminant, not the key code. The final 0xFF, a byte never found in valid UTF-8,
  // ends the name so that keys hashed one after another cannot run together.
  hasher.write_u64(static_cast<std::uint64_t>(key.kind));
  hasher.write(key.name);
  hasher.write_u8(0xFF);
}

nlohmann::ordered_json to_json(const SpecsKey& key) {
  // Uses the text form, the same one specs_key_from_json reads back.
  return nlohmann::ordered_json{{"kind", specs_kind_text(key.kind)}, {"name", key.name}};
}

}  // namespace zol::specs

/*
 * Builds, parses and prints StrategyIdHash values. The hash of a name is the first 4 bytes of
 * Keccak-256 over its 32-byte short text. to_word and strategy_id_hash_from_word move between the
 * 4-byte form and a 32-byte word.
 */
#include "keys/strategy_id_hash.h"

#include <algorithm>

#include "base/hex.h"
#include "base/keccak.h"
#include "primitives/hex_reader.h"

namespace zol::keys {

StrategyIdHash generate_strategy_id_hash(const primitives::Bytes32& strategy_id) {
  const Digest256 digest = keccak256(strategy_id.bytes);
  StrategyIdHash out;
  // Keeps only the leading 4 of the 32 digest bytes.
  std::copy_n(digest.begin(), out.bytes.size(), out.bytes.begin());
  return out;
}

// Errors from short_text_from pass through unchanged, and hashing runs only on success.
Result<StrategyIdHash> strategy_id_hash_of_name(std::string_view name) {
  auto id = primitives::short_text_from(name);
  if (!id) return std::unexpected(id.error());
  return generate_strategy_id_hash(*id);
}

Result<StrategyIdHash> parse_strategy_id_hash(std::string_view text) {
  auto bytes = primitives::from_hex_exact<4>(text);
  if (!bytes) return std::unexpected(bytes.error());
  return StrategyIdHash{*bytes};
}

std::string to_text(const StrategyIdHash& hash) { return "0x" + hex_encode(hash.bytes); }

std::string debug_form(const StrategyIdHash& hash) {
  return "StrategyIdHash(\"" + to_text(hash) + "\")";
}

primitives::Bytes32 to_word(const StrategyIdHash& hash) {
  primitives::Bytes32 out;
  std::copy(hash.bytes.begin(), hash.bytes.end(), out.bytes.begin());
  return out;
}

// Bytes 4 to 31 are ignored, so strategy_id_hash_from_word(to_word(h)) equals h for every h.
StrategyIdHash strategy_id_hash_from_word(const primitives::Bytes32& word) {
  StrategyIdHash out;
  std::copy_n(word.bytes.begin(), out.bytes.size(), out.bytes.begin());
  return out;
}

}  // namespace zol::keys

// StrategyIdHash: the 4-byte identifier of a trader's strategy, the first
// four bytes of Keccak-256 over the strategy name's 32-byte short text.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "primitives/short_text.h"

namespace zol::keys {

struct StrategyIdHash {
  std::array<std::uint8_t, 4> bytes{};
  friend auto operator<=>(const StrategyIdHash&, const StrategyIdHash&) = default;
};

// generate_strategy_id_hash hashes a strategy id (the short text of the
// strategy's name).
StrategyIdHash generate_strategy_id_hash(const primitives::Bytes32& strategy_id);

// strategy_id_hash_of_name builds the short text of `name` and hashes it;
// a name of 32 or more bytes gives the `Other` error
// "Bytes32 has 31 utf8 bytes prefixed with 1 length byte".
[[nodiscard]] Result<StrategyIdHash> strategy_id_hash_of_name(std::string_view name);

// parse_strategy_id_hash reads `text` with the lenient hex reader; its
// `Parse` errors, then `Other` "Expected exactly 4 bytes".
[[nodiscard]] Result<StrategyIdHash> parse_strategy_id_hash(std::string_view text);

// to_text returns "0x" + 8 lower-case hex digits.
std::string to_text(const StrategyIdHash& hash);

// debug_form returns StrategyIdHash("0x…").
std::string debug_form(const StrategyIdHash& hash);

// to_word returns the leaf form: the 4 bytes followed by 28 zero bytes.
primitives::Bytes32 to_word(const StrategyIdHash& hash);

// strategy_id_hash_from_word keeps the first 4 bytes of a 32-byte value.
StrategyIdHash strategy_id_hash_from_word(const primitives::Bytes32& word);

}  // namespace zol::keys

// StrategyId: the name a trader gives a strategy (a sub-account).
//
// Held as a 32-byte short text (byte 0 the UTF-8 length, at most 31 bytes of
// text, zeros); Python sees a str. Strategy records, strategy keys and
// client intents all carry it.
#pragma once

#include <compare>
#include <string>
#include <string_view>

#include "base/debug_format.h"
#include "base/error.h"
#include "primitives/short_text.h"

namespace zol::accounting {

struct StrategyId {
  primitives::Bytes32 inner;
  friend auto operator<=>(const StrategyId&, const StrategyId&) = default;
};

// parse_strategy_id returns the id named `name`; a name of 32 or more UTF-8
// bytes gives the `Other` error
// "Bytes32 has 31 utf8 bytes prefixed with 1 length byte".
[[nodiscard]] inline Result<StrategyId> parse_strategy_id(std::string_view name) {
  Result<primitives::Bytes32> text = primitives::short_text_from(name);
  if (!text) return std::unexpected(text.error());
  return StrategyId{*text};
}

// strategy_id_text returns the name.
inline std::string strategy_id_text(const StrategyId& id) { return primitives::short_text_of(id.inner); }

// debug_form returns `StrategyId("name")`.
inline std::string debug_form(const StrategyId& id) {
  return "StrategyId(" + debug_quote(strategy_id_text(id)) + ")";
}

}  // namespace zol::accounting

// ABI parameter types written as text, the way the standard writes them:
// "(uint128, (address[], uint128[]), bool)".
//
// SchemaText reads such a text one piece at a time and works in constant
// evaluation, so a table of schema texts can be checked against the records
// it decodes when it is compiled (items/leaf_codec.cpp); parse_param_type
// builds the ParamType a text names.
//
// Grammar: type = (elementary | "(" [type {"," type}] ")") {"[]"}, where
// elementary is uint8 .. uint256 (multiples of 8), bytes1 .. bytes32,
// address, bool or string. A comma may be followed by spaces. Texts are our
// own tables, never outside input.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "abi/decode.h"

namespace zol::abi {

// One elementary type: `width` is a uint's bits or fixed bytes' length, 0
// for the others.
struct Elementary {
  ParamKind kind = ParamKind::kUint;
  std::uint16_t width = 0;
  friend constexpr bool operator==(const Elementary&, const Elementary&) = default;
};

class SchemaText {
 public:
  constexpr explicit SchemaText(std::string_view text) : rest_(text) {}

  // Each reader consumes its piece and returns true, or consumes nothing and
  // returns false.
  constexpr bool open_tuple() { return take("("); }
  constexpr bool close_tuple() { return take(")"); }
  constexpr bool separator() {
    if (!take(",")) return false;
    while (take(" ")) {
    }
    return true;
  }
  constexpr bool array_suffix() { return take("[]"); }

  constexpr std::optional<Elementary> elementary() {
    for (const auto& [name, kind] : kFixedNames) {
      if (take(name)) return Elementary{kind, 0};
    }
    if (rest_.starts_with("uint")) return sized("uint", ParamKind::kUint, 8, 256, 8);
    if (rest_.starts_with("bytes")) return sized("bytes", ParamKind::kFixedBytes, 1, 32, 1);
    return std::nullopt;
  }

  constexpr bool at_end() const { return rest_.empty(); }
  constexpr std::string_view rest() const { return rest_; }

 private:
  struct FixedName {
    std::string_view name;
    ParamKind kind;
  };
  static constexpr FixedName kFixedNames[] = {
      {"address", ParamKind::kAddress}, {"bool", ParamKind::kBool}, {"string", ParamKind::kString}};

  constexpr bool take(std::string_view piece) {
    if (!rest_.starts_with(piece)) return false;
    rest_.remove_prefix(piece.size());
    return true;
  }

  // `prefix` followed by a decimal size in [low, high] that is a multiple of
  // `step`; nothing is consumed when the size is missing or out of range.
  constexpr std::optional<Elementary> sized(std::string_view prefix, ParamKind kind,
                                            unsigned low, unsigned high, unsigned step) {
    std::size_t end = prefix.size();
    unsigned size = 0;
    while (end < rest_.size() && rest_[end] >= '0' && rest_[end] <= '9' && size <= high) {
      size = size * 10 + unsigned(rest_[end] - '0');
      ++end;
    }
    if (end == prefix.size() || size < low || size > high || size % step != 0) return std::nullopt;
    rest_.remove_prefix(end);
    return Elementary{kind, static_cast<std::uint16_t>(size)};
  }

  std::string_view rest_;
};

// parse_param_type returns the type `text` names, checked by
// check_param_type. Throws InternalError for a text outside the grammar or
// with anything after the type.
ParamType parse_param_type(std::string_view text);

}  // namespace zol::abi

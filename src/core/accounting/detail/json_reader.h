// Readers of the dictionary forms of the accounting enumerations.
//
// The forms are adjacently tagged: {"t": variant name, "c": content}, "c"
// absent for a variant without content. Mismatches are `Other` errors whose
// texts name the offending key or variant; names from the input are cut to
// kMaxQuotedInput bytes before they enter a message.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "decimal/value.h"

namespace zol::accounting::detail {

using Json = nlohmann::ordered_json;

struct Tagged {
  std::size_t variant;   // index into the variant names given
  const Json* content;   // borrowed from the input; nullptr when "c" is absent
};

// read_tagged checks that `value` is an object with only the keys "t" and
// "c", that "t" is one of `variants`, and returns which one with the
// content. Errors: "invalid type: <json type>, expected a map with keys `t`
// and `c`"; "unknown field `k`, expected `t` or `c`"; "missing field `t`";
// "invalid type: <json type> for `t`, expected a string";
// "unknown variant `v`, expected one of `A`, `B`, …".
[[nodiscard]] Result<Tagged> read_tagged(const Json& value,
                                         std::span<const std::string_view> variants);

// read_decimal reads a string of decimal text (plain or scientific), an
// integer or a float. Errors: "invalid type: <json type> for `field`,
// expected a decimal"; "invalid value for `field`: Invalid value for decimal".
[[nodiscard]] Result<decimal::Decimal> read_decimal(const Json& value, std::string_view field);

// read_u64 reads a non-negative integer below 2^64. Errors: "invalid type:
// <json type> for `field`, expected an unsigned 64-bit integer".
[[nodiscard]] Result<std::uint64_t> read_u64(const Json& value, std::string_view field);

// expect_fields checks that the object `value` holds each of `fields` and
// nothing else. Errors: "invalid type: <json type> for `where`, expected a
// map"; "unknown field `k`, expected one of `a`, `b`"; "missing field `a`".
[[nodiscard]] Result<void> expect_fields(const Json& value, std::string_view where,
                                         std::span<const std::string_view> fields);

}  // namespace zol::accounting::detail

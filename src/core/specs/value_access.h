// Reading structure values and converting field values.
//
// The product-spec readers check a structure's name and size with
// ensure_match, take each field with try_take and convert its value with one
// of the to_* functions.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "decimal/recorded.h"
#include "primitives/underlying_symbol.h"
#include "specs/atom.h"

namespace zol::specs {

// ensure_match checks that the structure is named `name`, ignoring ASCII
// case, and has at least `minimum` fields (repeated and unknown ones
// counted). Errors (Other), in this order: "Expected <name>, got <its name>";
// "Expected <minimum> fields, got <count>".
[[nodiscard]] std::expected<void, Error> ensure_match(const StructRepr& repr,
                                                      std::string_view name,
                                                      std::size_t minimum);

// try_take removes every field named `keyword` and returns the value when
// there was exactly one. Error (Other): "Expected field <keyword> to have
// exactly one value" when there were none or several; the structure is then
// left unchanged.
[[nodiscard]] Result<Atom> try_take(StructRepr& repr, std::string_view keyword);

// The conversions below fail with the Other error "Wrong type " + the
// value's whole debug form when it is of another kind.

// to_list returns the items of a List.
[[nodiscard]] Result<std::vector<Atom>> to_list(const Atom& atom);

// to_u64 returns a Num truncated toward zero. Other "Invalid u64" for a
// negative number (negative zero included) or an integer part of 2^64 or
// more.
[[nodiscard]] Result<std::uint64_t> to_u64(const Atom& atom);

// to_recorded_amount returns the recorded amount of a Num (6 places,
// truncated toward zero, clamped to the recorded maximum).
[[nodiscard]] Result<decimal::UnscaledI128> to_recorded_amount(const Atom& atom);

// to_underlying_symbol reads a Str as an underlying symbol; the reader's
// Parse and Conversion errors pass through.
[[nodiscard]] Result<primitives::UnderlyingSymbol> to_underlying_symbol(const Atom& atom);

}  // namespace zol::specs

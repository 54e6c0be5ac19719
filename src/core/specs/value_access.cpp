/*
 * Checks and unpacks structure values for the product-spec readers. ensure_match compares names
 * ignoring ASCII case only. try_take pulls a field by its exact keyword and removes it, so later
 * takes and counts see only what is left. The to_* conversions dispatch on the Atom variant and
 * return the shared "Wrong type" error for any other kind.
 */
#include "specs/value_access.h"

#include <algorithm>

#include "decimal/truncate.h"

namespace zol::specs {
namespace {

// Only A to Z are folded; other bytes, including non-ASCII UTF-8, must match exactly.
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // ranges::equal is false for views of different lengths, so a prefix never matches.
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::unexpected<Error> wrong_type(const Atom& atom) {
  return std::unexpected(Error::other("Wrong type " + debug_form(atom)));
}

}  // namespace

std::expected<void, Error> ensure_match(const StructRepr& repr, std::string_view name,
                                        std::size_t minimum) {
  if (!equal_ignoring_ascii_case(repr.name, name)) {
    return std::unexpected(Error::other("Expected " + std::string(name) + ", got " + repr.name));
  }
  if (repr.fields.size() < minimum) {
    return std::unexpected(Error::other("Expected " + std::to_string(minimum) + " fields, got " +
                                        std::to_string(repr.fields.size())));
  }
  return {};
}

Result<Atom> try_take(StructRepr& repr, std::string_view keyword) {
  // Keywords are compared exactly, with case, unlike structure names in ensure_match.
  const auto named = [keyword](const Field& f) { return f.keyword == keyword; };
  // Counting before any change means a missing or repeated field leaves `repr` untouched.
  if (std::ranges::count_if(repr.fields, named) != 1) {
    return std::unexpected(Error::other("Expected field " + std::string(keyword) +
                                        " to have exactly one value"));
  }
  const auto it = std::ranges::find_if(repr.fields, named);
  Atom value = std::move(it->value);
  repr.fields.erase(it);
  return value;
}

Result<std::vector<Atom>> to_list(const Atom& atom) {
  if (const List* list = std::get_if<List>(&atom.value)) return list->items;
  return wrong_type(atom);
}

Result<std::uint64_t> to_u64(const Atom& atom) {
  const Num* num = std::get_if<Num>(&atom.value);
  if (num == nullptr) return wrong_type(atom);
  // The sign is checked before truncation, so -0.5, which would truncate to 0, is still refused.
  if (num->value.negative()) return std::unexpected(Error::other("Invalid u64"));
  const decimal::i128 whole = decimal::truncate_to_int(num->value);
  // The comparison is done in i128, so an integer part of exactly 2^64 (UINT64_MAX + 1) is refused
  // instead of wrapping.
  if (whole > decimal::i128(UINT64_MAX)) return std::unexpected(Error::other("Invalid u64"));
  return static_cast<std::uint64_t>(whole);
}

Result<decimal::UnscaledI128> to_recorded_amount(const Atom& atom) {
  if (const Num* num = std::get_if<Num>(&atom.value)) {
    return decimal::UnscaledI128::record(num->value);
  }
  return wrong_type(atom);
}

Result<primitives::UnderlyingSymbol> to_underlying_symbol(const Atom& atom) {
  if (const Str* str = std::get_if<Str>(&atom.value)) {
    return primitives::parse_underlying_symbol(str->text);
  }
  return wrong_type(atom);
}

}  // namespace zol::specs

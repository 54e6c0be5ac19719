/*
 * Checks parsed JSON values against the shapes accounting records expect and converts them. Every
 * mismatch becomes an Other error whose message names the offending type, field or variant.
 * read_tagged reads a {"t": name, "c": content} object into a variant index and a content pointer.
 * expect_fields checks that an object has exactly a given set of keys, and read_decimal and
 * read_u64 convert single field values.
 */
#include "accounting/detail/json_reader.h"

#include <algorithm>
#include <string>

#include "decimal/float_convert.h"
#include "decimal/parse.h"

namespace zol::accounting::detail {
namespace {

[[gnu::cold]] std::unexpected<Error> fail(std::string text) {
  return std::unexpected(Error::other(text));
}

std::string backticked(std::string_view name) {
  std::string text = "`";
  // Names are shortened through truncate_for_message, so a long key cannot swell the message.
  text.append(truncate_for_message(name)).append("`");
  return text;
}

std::string one_of(std::span<const std::string_view> names) {
  std::string out;
  for (std::string_view name : names) {
    if (!out.empty()) out += ", ";
    out += backticked(name);
  }
  return out;
}

}  // namespace

Result<Tagged> read_tagged(const Json& value, std::span<const std::string_view> variants) {
  if (!value.is_object()) {
    return fail("invalid type: " + std::string(value.type_name()) +
                ", expected a map with keys `t` and `c`");
  }
  // Stray keys are reported before a missing `t`, so {"x": 1} fails as an unknown field.
  for (const auto& [key, _] : value.items()) {
    if (key != "t" && key != "c") {
      return fail("unknown field " + backticked(key) + ", expected `t` or `c`");
    }
  }
  const auto tag = value.find("t");
  if (tag == value.end()) return fail("missing field `t`");
  if (!tag->is_string()) {
    return fail("invalid type: " + std::string(tag->type_name()) + " for `t`, expected a string");
  }
  const std::string& name = tag->get_ref<const std::string&>();
  const auto it = std::ranges::find(variants, std::string_view(name));
  if (it == variants.end()) {
    return fail("unknown variant " + backticked(name) + ", expected one of " + one_of(variants));
  }
  const auto content = value.find("c");
  // The index is the tag's position in variants, so "B" in [A, B] gives 1. An absent `c` gives a
  // null content pointer; a present one points into value and is valid only while value lives.
  return Tagged{std::size_t(it - variants.begin()), content == value.end() ? nullptr : &*content};
}

Result<decimal::Decimal> read_decimal(const Json& value, std::string_view field) {
  // The initial failure never escapes: each accepted kind overwrites r, and any other kind returns
  // early.
  decimal::DecimalResult<decimal::Decimal> r =
      decimal::fail(decimal::DecimalErrorKind::kInvalidValue);
  if (value.is_string()) {
    r = decimal::parse_decimal(value.get_ref<const std::string&>());
  } else if (value.is_number_unsigned()) {
    r = decimal::from_int128(value.get<std::uint64_t>());
  } else if (value.is_number_integer()) {
    r = decimal::from_int64(value.get<std::int64_t>());
  } else if (value.is_number_float()) {
    // Floating-point numbers go through from_double, and its failures come back as "invalid
    // value", like an unparsable string.
    r = decimal::from_double(value.get<double>());
  } else {
    return fail("invalid type: " + std::string(value.type_name()) + " for " + backticked(field) +
                ", expected a decimal");
  }
  if (!r) {
    return fail("invalid value for " + backticked(field) + ": " +
                std::string(r.error().message()));
  }
  return *r;
}

Result<std::uint64_t> read_u64(const Json& value, std::string_view field) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  // A negative integer falls through to the type error, the same message a non-number gets.
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return std::uint64_t(value.get<std::int64_t>());
  }
  return fail("invalid type: " + std::string(value.type_name()) + " for " + backticked(field) +
              ", expected an unsigned 64-bit integer");
}

Result<void> expect_fields(const Json& value, std::string_view where,
                           std::span<const std::string_view> fields) {
  if (!value.is_object()) {
    return fail("invalid type: " + std::string(value.type_name()) + " for " + backticked(where) +
                ", expected a map");
  }
  // Unknown keys are reported before missing ones, and every listed field is required, so none of
  // fields is optional.
  for (const auto& [key, _] : value.items()) {
    if (std::ranges::find(fields, std::string_view(key)) == fields.end())
      return fail("unknown field " + backticked(key) + ", expected one of " + one_of(fields));
  }
  for (std::string_view field : fields) {
    if (!value.contains(field)) return fail("missing field " + backticked(field));
  }
  return {};
}

}  // namespace zol::accounting::detail

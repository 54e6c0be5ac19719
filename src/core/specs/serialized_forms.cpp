/*
 * Reads specs keys, quarterly-future parameters and tradable-product keys back from JSON objects.
 * member and text_member do the lookups and turn a missing or non-string member into a
 * Serialization error. Each reader first checks that it was given an object, then reads its
 * members in a fixed order, so the first problem found is the one reported. Finally it passes the
 * values to make_specs_key or make_tradable_product_key, whose own errors go through unchanged.
 */
#include "specs/serialized_forms.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace zol::specs {
namespace {

using Json = nlohmann::ordered_json;

std::unexpected<Error> form_mismatch(std::string_view what) {
  return std::unexpected(Error(ErrorKind::kSerialization, what));
}

// member returns the member `name` of an object, or nullptr.
const Json* member(const Json& object, std::string_view name) {
  const auto it = object.find(name);
  // The pointer refers into `object` and stays valid only while that JSON value is unchanged.
  return it == object.end() ? nullptr : &*it;
}

// text_member returns the text of the string member `name`.
Result<std::string_view> text_member(const Json& object, std::string_view name) {
  const Json* value = member(object, name);
  if (value == nullptr) return form_mismatch("missing field `" + std::string(name) + "`");
  if (!value->is_string()) {
    return form_mismatch("invalid type for `" + std::string(name) + "`, expected a string");
  }
  // The view points into the JSON's own string, so it must not outlive `json`.
  return std::string_view(value->get_ref<const std::string&>());
}

}  // namespace

Result<SpecsKey> specs_key_from_json(const Json& json) {
  if (!json.is_object()) return form_mismatch("expected a mapping for SpecsKey");
  // Both members are checked for presence and type before the kind's value is parsed, so a missing
  // name is reported even when the kind is also unknown.
  const Result<std::string_view> kind_text = text_member(json, "kind");
  if (!kind_text) return std::unexpected(kind_text.error());
  const Result<std::string_view> name = text_member(json, "name");
  if (!name) return std::unexpected(name.error());
  const Result<SpecsKind> kind = parse_specs_kind(*kind_text);
  if (!kind) {
    // parse_specs_kind's Parse error is replaced by a Serialization error naming the shortened
    // text.
    return form_mismatch("unknown SpecsKind " + std::string(truncate_for_message(*kind_text)));
  }
  // The name is copied into an owned string because the view refers into `json`.
  return make_specs_key(*kind, std::string(*name));
}

Result<TradableProductParameters> parameters_from_json(const Json& json) {
  if (!json.is_object()) return form_mismatch("expected a mapping for TradableProductParameters");
  const Result<std::string_view> tag = text_member(json, "t");
  if (!tag) return std::unexpected(tag.error());
  // Only this one variant tag is known; the content is read only after the tag matches.
  if (*tag != "QuarterlyExpiryFuture") {
    return form_mismatch("unknown variant " + std::string(truncate_for_message(*tag)) +
                    ", expected QuarterlyExpiryFuture");
  }
  const Result<std::string_view> content = text_member(json, "c");
  if (!content) return std::unexpected(content.error());
  // Quarter names must match exactly, so "march" is an unknown Quarter.
  const Result<Quarter> quarter = parse_quarter(*content);
  if (!quarter) {
    return form_mismatch("unknown Quarter " + std::string(truncate_for_message(*content)));
  }
  return TradableProductParameters{*quarter};
}

Result<TradableProductKey> tradable_product_key_from_json(const Json& json) {
  if (!json.is_object()) return form_mismatch("expected a mapping for TradableProductKey");
  const Json* specs_json = member(json, "specs");
  if (specs_json == nullptr) return form_mismatch("missing field `specs`");
  Result<SpecsKey> specs = specs_key_from_json(*specs_json);
  if (!specs) return std::unexpected(std::move(specs.error()));
  std::optional<TradableProductParameters> parameters;
  // An absent or null member leaves parameters empty; any other value must read as parameters, or
  // the whole key fails.
  if (const Json* p = member(json, "parameters"); p != nullptr && !p->is_null()) {
    const Result<TradableProductParameters> read = parameters_from_json(*p);
    if (!read) return std::unexpected(read.error());
    parameters = *read;
  }
  return make_tradable_product_key(std::move(*specs), parameters);
}

}  // namespace zol::specs

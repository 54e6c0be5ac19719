// Debug forms: the repr() text of every record.
//
// A record prints as `TypeName { field: value, field: value }` (a record
// without fields as its bare name), text in double quotes with backslash
// escapes, byte arrays as decimal lists. Each record's debug function builds
// its text with these helpers so the punctuation lives in one place.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zol {

// debug_quote returns `text` in double quotes, escaping backslash, quote and
// control characters; bytes that are not valid UTF-8 appear as \xNN.
std::string debug_quote(std::string_view text);

// debug_byte_list returns "[b0, b1, ...]" with each byte in decimal.
std::string debug_byte_list(std::span<const std::uint8_t> bytes);

inline std::string_view debug_bool(bool value) { return value ? "true" : "false"; }

// DebugStruct accumulates `Name { a: 1, b: 2 }`; values are already formatted.
class DebugStruct {
 public:
  explicit DebugStruct(std::string_view type_name) : out_(type_name) {}

  DebugStruct& field(std::string_view name, std::string_view formatted_value);

  // finish returns the text; a struct without fields is its bare name.
  std::string finish();

 private:
  std::string out_;
  bool has_fields_ = false;
};

}  // namespace zol

/*
 * Builds a ParamType from a schema text by recursive descent over a SchemaText reader, then
 * validates the result. read_type reads either a parenthesised list of member types or one
 * elementary name, then wraps the type in an array for each "[]" that follows. parse_param_type
 * requires the whole text to be consumed before it runs check_param_type.
 */
#include "abi/schema_text.h"

#include <utility>
#include <vector>

#include "base/internal_error.h"

namespace zol::abi {

namespace {

ParamType elementary_type(const Elementary& e) {
  switch (e.kind) {
    case ParamKind::kUint:
      return ParamType::uint(e.width);
    case ParamKind::kFixedBytes:
      return ParamType::fixed_bytes(e.width);
    case ParamKind::kAddress:
      return ParamType::address();
    case ParamKind::kBool:
      return ParamType::boolean();
    // elementary() yields only uint, fixed bytes, address, bool or string, so the remaining case
    // is string.
    default:
      return ParamType::string();
  }
}

// Recursion follows the nesting of our own texts, a few levels deep;
// check_param_type bounds it again on the result.
ParamType read_type(SchemaText& text) {
  ParamType type;
  if (text.open_tuple()) {
    std::vector<ParamType> members;
    // A ")" right after "(" gives a tuple with no members, so "()" parses.
    if (!text.close_tuple()) {
      do {
        members.push_back(read_type(text));
      } while (text.separator());
      internal_check(text.close_tuple(), "a schema tuple ends with ')'");
    }
    type = ParamType::tuple(std::move(members));
  } else {
    const std::optional<Elementary> e = text.elementary();
    internal_check(e.has_value(), "a schema text names ABI types");
    type = elementary_type(*e);
  }
  while (text.array_suffix()) type = ParamType::array(std::move(type));
  return type;
}

}  // namespace

ParamType parse_param_type(std::string_view text) {
  SchemaText reader(text);
  ParamType type = read_type(reader);
  internal_check(reader.at_end(), "a schema text holds one type");
  check_param_type(type);
  return type;
}

}  // namespace zol::abi

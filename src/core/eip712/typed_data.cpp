/*
 * Parses constant type strings of the form "Name(type1 name1,type2 name2)" into StructType views
 * and checks typed-data documents against them. Malformed input is never reported as an error:
 * each rule is an internal_check, because only the program's own constants reach the parser.
 * parse_struct_type splits the member list on commas and hands each piece to parse_member.
 * parse_member splits on its single space and classifies the type with kind_of.
 */
#include "eip712/typed_data.h"

#include <algorithm>

#include "base/internal_error.h"

namespace zol::eip712 {
namespace {

MemberKind kind_of(std::string_view type) {
  if (type == "bytes32") return MemberKind::kBytes32;
  if (type == "address") return MemberKind::kAddress;
  if (type == "bool") return MemberKind::kBool;
  if (type == "string") return MemberKind::kString;
  // Any type other than the four fixed names must be "uint" followed by at least one digit. "uint"
  // alone or "uint8x" fails the check, and the number of digits is not limited.
  const std::string_view bits = type.starts_with("uint") ? type.substr(4) : std::string_view{};
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  internal_check(!bits.empty() && std::ranges::all_of(bits, is_digit),
                 "a member type is bytes32, uint<N>, address, bool or string");
  return MemberKind::kUint;
}

StructMember parse_member(std::string_view text) {
  const std::size_t space = text.find(' ');
  internal_check(space != std::string_view::npos && space > 0 && space + 1 < text.size() &&
                     text.find(' ', space + 1) == std::string_view::npos,
                 "a struct member is written \"type name\"");
  const std::string_view type = text.substr(0, space);
  return StructMember{type, text.substr(space + 1), kind_of(type)};
}

}  // namespace

StructType parse_struct_type(std::string_view type_string) {
  const std::size_t open = type_string.find('(');
  internal_check(open != std::string_view::npos && open > 0 && type_string.ends_with(')'),
                 "a type string is written \"Name(members)\"");
  StructType type{type_string.substr(0, open), {}};
  // Strips the name, "(" and the closing ")". For "A(uint8 x)", open is 1 and the result is "uint8
  // x". "A()" gives an empty list and therefore no members.
  std::string_view members = type_string.substr(open + 1, type_string.size() - open - 2);
  while (!members.empty()) {
    const std::size_t comma = members.find(',');
    type.members.push_back(parse_member(members.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    members.remove_prefix(comma + 1);
    internal_check(!members.empty(), "a type string has no trailing comma");
  }
  return type;
}

const StructType& domain_struct_type() { return constant_struct_type<kDomainTypeString>(); }

TypedData make_typed_data(const MessageMetadata& domain, const StructType& primary,
                          std::span<const Word> words) {
  internal_check(words.size() == primary.members.size(), "typed data holds one word per member");
  for (const StructMember& member : primary.members)
    internal_check(member.kind != MemberKind::kString, "a message member fits in one word");
  return TypedData{domain, &primary, std::vector<Word>(words.begin(), words.end())};
}

}  // namespace zol::eip712

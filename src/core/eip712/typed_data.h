// EIP-712 struct types read from their type strings, and the typed-data
// document a wallet signs, described without committing to an output form.
//
// Our struct types are constants of the form "Name(type1 name1,type2 name2)"
// whose members each fill one 32-byte word. A wallet wants the typed data as
// a document (types, primaryType, domain, message). TypedData describes it
// from the type string and the very words the struct hash is taken over, so
// the document and the digest cannot disagree.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "eip712/domain.h"
#include "eip712/encoding.h"

namespace zol::eip712 {

// MemberKind: how a member's word reads as a value. kString members (the
// domain's name and version) are hashed on their own and never hold a word.
enum class MemberKind { kBytes32, kUint, kAddress, kBool, kString };

// StructMember: one "type name" pair of a type string; the views point into
// the type string.
struct StructMember {
  std::string_view type;
  std::string_view name;
  MemberKind kind = MemberKind::kBytes32;
};

// StructType: a struct's name and members in the order of its type string.
struct StructType {
  std::string_view name;
  std::vector<StructMember> members;
};

// parse_struct_type returns the struct type of `type_string`, its views
// pointing into it. Only our own constants are parsed, so a malformed type
// string, or a member type other than bytes32, uint<N>, address, bool and
// string, is a broken invariant (InternalError).
StructType parse_struct_type(std::string_view type_string);

// constant_struct_type returns the struct type of one of our constant type
// strings, parsed at its first use and kept: the string never changes.
template <const std::string_view& kTypeString>
const StructType& constant_struct_type() {
  static const StructType type = parse_struct_type(kTypeString);
  return type;
}

// domain_struct_type returns the struct type of kDomainTypeString.
const StructType& domain_struct_type();

// TypedData: the typed-data document of one struct in our domain.
struct TypedData {
  MessageMetadata domain;         // chainId and verifyingContract
  const StructType* primary;      // a constant struct type, never null
  std::vector<Word> message;      // one word per member of *primary, in order
};

// make_typed_data returns the document of `words` as a struct of `primary`
// (a type kept for the process, such as a constant_struct_type). A word
// count other than the member count, or a kString member, is a broken
// invariant (InternalError).
TypedData make_typed_data(const MessageMetadata& domain, const StructType& primary,
                          std::span<const Word> words);

}  // namespace zol::eip712

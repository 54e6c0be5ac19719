/*
 * Tests the EIP-712 struct type parser and make_typed_data. parse_struct_type splits a type string
 * such as "P(bool a,uint128 b)" into a name and ordered members, each with a MemberKind. Malformed
 * strings or unsupported types throw InternalError. make_typed_data pairs metadata with a struct
 * type and one word per member that carries a word.
 */
#include "eip712/typed_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/internal_error.h"

namespace zol::eip712 {
namespace {

// Holds an owning copy of a StructMember, so whole member lists compare with ==.
struct Member {
  std::string type;
  std::string name;
  MemberKind kind;
  friend bool operator==(const Member&, const Member&) = default;
};

// Copies each member's type and name into std::string, in the parsed order.
std::vector<Member> members_of(const StructType& type) {
  std::vector<Member> members;
  for (const StructMember& m : type.members)
    members.push_back({std::string(m.type), std::string(m.name), m.kind});
  return members;
}

TEST(StructType, ReadsNameAndMembersInOrder) {
  struct Case {
    std::string_view text;
    std::string_view name;
    std::vector<Member> members;
  };
  const std::vector<Case> cases = {
      {kDomainTypeString,
       "EIP712Domain",
       {{"string", "name", MemberKind::kString},
        {"string", "version", MemberKind::kString},
        {"uint256", "chainId", MemberKind::kUint},
        {"address", "verifyingContract", MemberKind::kAddress}}},
      {"P(bool a,uint128 b,bytes32 c)",
       "P",
       {{"bool", "a", MemberKind::kBool},
        {"uint128", "b", MemberKind::kUint},
        {"bytes32", "c", MemberKind::kBytes32}}},
      {"Empty()", "Empty", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const StructType type = parse_struct_type(c.text);
    EXPECT_EQ(type.name, c.name);
    EXPECT_EQ(members_of(type), c.members);
  }
}

// Rejected strings include syntax errors and unsupported types: bytes without a size, uint without
// a size, a non-numeric size, and signed int256.
TEST(StructType, MalformedTypeStringsAreBrokenInvariants) {
  for (std::string_view text :
       {"", "NoMembers", "(bool a)", "P(bool a", "P(bool a,)", "P(bool)", "P(bool a b)", "P( a)",
        "P(bool a,,bool b)", "P(bytes a)", "P(uint a)", "P(uintx a)", "P(int256 a)", "P(uint)"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW((void)parse_struct_type(text), InternalError);
  }
}

TEST(TypedData, HoldsOneWordPerMessageMember) {
  static constexpr std::string_view kPair = "Pair(bool flag,bytes32 nonce)";
  // make_typed_data keeps a pointer to this type, so primary must compare equal to its address.
  const StructType& pair = constant_struct_type<kPair>();
  const std::vector<Word> two(2, word_of_bool(true));
  const TypedData data = make_typed_data(MessageMetadata{7, {}}, pair, two);
  EXPECT_EQ(data.primary, &pair);
  EXPECT_EQ(data.message, two);
  EXPECT_EQ(data.domain.chain_id, 7u);

  // Pair has two members, so one or three words both throw.
  EXPECT_THROW((void)make_typed_data({}, pair, std::vector<Word>(1)), InternalError);
  EXPECT_THROW((void)make_typed_data({}, pair, std::vector<Word>(3)), InternalError);
  // A string member is hashed on its own and has no word to show.
  EXPECT_THROW((void)make_typed_data({}, domain_struct_type(), std::vector<Word>(4)),
               InternalError);
}

}  // namespace
}  // namespace zol::eip712

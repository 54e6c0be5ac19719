/*
 * Tests the EIP-712 domain: the separator hash computed from MessageMetadata, the domain type
 * hash, and parsing of a chain id plus contract text into metadata. The separator is checked
 * against a value computed with eth-account. It is also called alternately on different metadata,
 * so a cached separator can never answer for the wrong chain or contract. A final test checks that
 * StructPayload enforces its declared word count.
 */
#include "eip712/domain.h"

#include <gtest/gtest.h>

#include <string>

#include "base/internal_error.h"
#include "eip712/encoding.h"
#include "support/test_values.h"

namespace zol::eip712 {
namespace {

using test_values::local_chain;

TEST(Domain, SeparatorMatchesAnIndependentImplementation) {
  // eth-account's hash_domain({"name": "Quenteral", "version": "1",
  // "chainId": 1, "verifyingContract": "0x5fbd…0aa3"}).
  EXPECT_EQ(primitives::to_text(primitives::Hash{domain_separator(local_chain())}),
            "0x65b0dc503bb1bfc2c6e0a3dfac4b1d5cecf96ab26386da2969da5a349f01c3ca");
}

TEST(Domain, TypeHashIsTheHashOfTheTypeString) {
  // type_hash of the domain type string must equal the kDomainTypeHash constant.
  EXPECT_EQ(type_hash(kDomainTypeString), kDomainTypeHash);
}

TEST(Domain, SeparatorDependsOnChainAndContract) {
  const MessageMetadata base = local_chain();
  MessageMetadata other_chain = base;
  other_chain.chain_id = 2;
  MessageMetadata other_contract = base;
  // Flipping the low bit of the contract's last byte changes the address by the smallest amount.
  other_contract.contract[19] ^= 1;
  // Alternating calls: the separator kept for the last chain and contract
  // never answers for another one.
  const Digest256 first = domain_separator(base);
  EXPECT_NE(first, domain_separator(other_chain));
  EXPECT_EQ(first, domain_separator(base));
  EXPECT_NE(first, domain_separator(other_contract));
  EXPECT_EQ(first, domain_separator(base));
  EXPECT_NE(domain_separator(other_chain), domain_separator(other_contract));
}

// The "0x" prefix is optional and the hex digits may be upper or lower case. The parsed address
// always prints back in lower case with "0x".
TEST(MessageMetadata, ParsesTheContractText) {
  const std::string digits = "5fbdb2315678afecb367f032d93f642f64180aa3";
  const std::string upper = "5FBDB2315678AFECB367F032D93F642F64180AA3";
  for (const std::string& text : {"0x" + digits, digits, "0x" + upper, upper}) {
    SCOPED_TRACE(text);
    auto metadata = parse_message_metadata(7, text);
    ASSERT_TRUE(metadata.has_value()) << metadata.error().message();
    EXPECT_EQ(metadata->chain_id, 7u);
    EXPECT_EQ(primitives::to_text(primitives::TokenAddress{metadata->contract}), "0x" + digits);
  }
}

TEST(MessageMetadata, RejectsMalformedContracts) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Positions count from the end of an optional "0x" prefix. The "0x0x" case leaves 42 characters,
  // the same count that gives a length error in the case above it, yet it reports the character.
  // So characters are checked before the length.
  const Case cases[] = {
      {"", "Invalid input length"},
      {"0x" + std::string(38, 'a'), "Invalid input length"},
      {"0x" + std::string(42, 'a'), "Invalid input length"},
      {"0x0x" + std::string(40, 'a'), "Invalid character 'x' at position 1"},
      {"0x" + std::string(39, 'a') + "g", "Invalid character 'g' at position 39"},
      {"abg" + std::string(37, 'a'), "Invalid character 'g' at position 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto metadata = parse_message_metadata(1, c.text);
    ASSERT_FALSE(metadata.has_value());
    EXPECT_EQ(metadata.error().kind(), ErrorKind::kOther);
    EXPECT_EQ(metadata.error().message(), c.message);
  }
}

// StructPayload<1> needs exactly one appended word. Hashing with fewer words throws InternalError,
// and appending a second word throws as well.
TEST(StructPayload, WordCountIsAnInvariant) {
  StructPayload<1> short_payload("T(uint256 a)");
  EXPECT_THROW((void)short_payload.struct_hash(), InternalError);
  short_payload.append(word_of_uint(1));
  EXPECT_THROW(short_payload.append(word_of_uint(2)), InternalError);
}

}  // namespace
}  // namespace zol::eip712

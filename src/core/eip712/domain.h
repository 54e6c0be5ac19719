// The exchange's EIP-712 domain and the final typed-data digest.
//
// Every intent digest is bound to the domain {name "Quenteral", version "1",
// chainId, verifyingContract}; its separator is hashed as an EIP-712 struct
// of the type kDomainTypeString (no salt). The digest of a struct is
//   keccak256(0x19 0x01 || domain separator || struct hash).
// The chain id and contract come either from the caller (MessageMetadata
// given explicitly) or from the operator context. What never changes (the
// name, version and type hashes) is hashed once; the separator of the last
// chain and contract is kept per thread. Neither changes a result.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "base/keccak.h"
#include "primitives/byte_values.h"

namespace zol::eip712 {

inline constexpr std::string_view kDomainTypeString =
    "EIP712Domain(string name,string version,uint256 chainId,address verifyingContract)";
// kDomainTypeHash is the Keccak-256 of kDomainTypeString (a test checks it).
// A digest thus costs two hashes (the struct and the digest) once the
// separator of its chain and contract is known.
inline constexpr Digest256 kDomainTypeHash = {
    0x8b, 0x73, 0xc3, 0xc6, 0x9b, 0xb8, 0xfe, 0x3d, 0x51, 0x2e, 0xcc, 0x4c, 0xf7, 0x59, 0xcc, 0x79,
    0x23, 0x9f, 0x7b, 0x17, 0x9b, 0x0f, 0xfa, 0xca, 0xa9, 0xa7, 0x5d, 0x52, 0x2b, 0x39, 0x40, 0x0f};
inline constexpr std::string_view kDomainName = "Quenteral";
inline constexpr std::string_view kDomainVersion = "1";

// MessageMetadata: the chain and contract a digest is bound to.
struct MessageMetadata {
  std::uint64_t chain_id = 0;
  primitives::EthAddress contract{};
  friend bool operator==(const MessageMetadata&, const MessageMetadata&) = default;
};

// domain_separator returns the Keccak-256 of the domain type hash, the name
// hash, the version hash, the chain id as a 32-byte big-endian integer and
// the contract left-padded to 32 bytes.
Digest256 domain_separator(const MessageMetadata& metadata);

// typed_data_digest returns keccak256(0x19 0x01 || separator || struct_hash).
primitives::Hash typed_data_digest(const Digest256& separator, const Digest256& struct_hash);

// parse_message_metadata returns the metadata of a caller-given chain id and
// contract text. The text must be exactly 40 hex digits of either case, with
// or without one leading "0x"; otherwise the `Other` error "Invalid input
// length" or "Invalid character 'c' at position i".
[[nodiscard]] Result<MessageMetadata> parse_message_metadata(std::uint64_t chain_id,
                                                             std::string_view contract);

// metadata_from_context copies the chain id and contract of the operator
// context. The context's read lock is held only while copying, so nothing
// that follows (hashing, recovery, log events) runs under it. Throws
// InternalError when the operator context cannot be initialised.
MessageMetadata metadata_from_context();

// metadata_or_context returns `given` when present, else
// metadata_from_context() (and throws as it does).
MessageMetadata metadata_or_context(const std::optional<MessageMetadata>& given);

}  // namespace zol::eip712

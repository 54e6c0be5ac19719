/*
 * Builds EIP-712 domain separators and typed-data digests. domain_separator consults a
 * single-entry, per-thread cache keyed by the whole MessageMetadata, and on a miss recomputes
 * through compute_domain_separator. The name and version hashes are computed once into
 * function-local statics. typed_data_digest hashes the two-byte prefix followed by the separator
 * and the struct hash. The metadata helpers build a MessageMetadata either from caller-given text
 * or from the application context.
 */
#include "eip712/domain.h"

#include <algorithm>
#include <array>

#include "context/application_context.h"
#include "eip712/encoding.h"
#include "primitives/strict_hex.h"

namespace zol::eip712 {
namespace {

Digest256 keccak_of_text(std::string_view text) {
  return keccak256({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

Digest256 compute_domain_separator(const MessageMetadata& metadata) {
  // Function-local statics are initialized once, on first use, even when several threads race to
  // call this.
  static const Digest256 name_hash = keccak_of_text(kDomainName);
  static const Digest256 version_hash = keccak_of_text(kDomainVersion);
  StructPayload<4> payload(kDomainTypeHash);
  payload.append(name_hash)
      .append(version_hash)
      .append(word_of_uint(metadata.chain_id))
      .append(word_of_address(metadata.contract));
  return payload.struct_hash();
}

// The last separator each thread computed: a process signs for one chain
// and contract almost always, so one entry per thread catches nearly every
// call without a lock.
struct SeparatorCache {
  bool filled = false;
  MessageMetadata metadata;
  Digest256 separator{};
};

}  // namespace

Digest256 domain_separator(const MessageMetadata& metadata) {
  thread_local SeparatorCache cache;
  // The filled flag keeps a default MessageMetadata (chain 0, zero address) from matching the
  // cache before anything has been computed.
  if (!cache.filled || cache.metadata != metadata) {
    cache.separator = compute_domain_separator(metadata);
    cache.metadata = metadata;
    cache.filled = true;
  }
  return cache.separator;
}

primitives::Hash typed_data_digest(const Digest256& separator, const Digest256& struct_hash) {
  // The 0x19 0x01 prefix fills the first two bytes; the separator starts at offset 2 and the
  // struct hash at offset 2 + kWordBytes.
  std::array<std::uint8_t, 2 + 2 * kWordBytes> message{0x19, 0x01};
  std::copy(separator.begin(), separator.end(), message.begin() + 2);
  std::copy(struct_hash.begin(), struct_hash.end(), message.begin() + 2 + kWordBytes);
  return primitives::Hash{keccak256(message)};
}

Result<MessageMetadata> parse_message_metadata(std::uint64_t chain_id, std::string_view contract) {
  auto address = primitives::parse_address_hex(contract);
  // The address parser's error is passed on unchanged.
  if (!address) return std::unexpected(address.error());
  return MessageMetadata{chain_id, *address};
}

MessageMetadata metadata_from_context() {
  const context::ApplicationContext& app = context::app_context();
  return MessageMetadata{app.chain_id, app.contract_address};
}

MessageMetadata metadata_or_context(const std::optional<MessageMetadata>& given) {
  return given ? *given : metadata_from_context();
}

}  // namespace zol::eip712

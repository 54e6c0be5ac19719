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

}  // namespace

Digest256 domain_separator(const MessageMetadata& metadata) {
  StructPayload<4> payload(kDomainTypeHash);
  payload.append(keccak_of_text(kDomainName))
      .append(keccak_of_text(kDomainVersion))
      .append(word_of_uint(metadata.chain_id))
      .append(word_of_address(metadata.contract));
  return payload.struct_hash();
}

primitives::Hash typed_data_digest(const Digest256& separator, const Digest256& struct_hash) {
  std::array<std::uint8_t, 2 + 2 * kWordBytes> message{0x19, 0x01};
  std::copy(separator.begin(), separator.end(), message.begin() + 2);
  std::copy(struct_hash.begin(), struct_hash.end(), message.begin() + 2 + kWordBytes);
  return primitives::Hash{keccak256(message)};
}

Result<MessageMetadata> parse_message_metadata(std::uint64_t chain_id, std::string_view contract) {
  auto address = primitives::parse_address_hex(contract);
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

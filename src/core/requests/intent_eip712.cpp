#include "requests/intent_eip712.h"

#include <algorithm>
#include <array>

#include "eip712/encoding.h"
#include "eip712/recovery.h"
#include "primitives/short_text.h"

namespace zol::requests {
namespace {

using eip712::StructPayload;
using eip712::Word;

Word symbol_word(const ProductSymbol& symbol) {
  return primitives::product_symbol_short_text(symbol).bytes;
}
Word amount_word(UnscaledI128 amount) {
  return eip712::word_of_uint(decimal::to_unsigned_scaled(amount));
}
Word token_word(const TokenAddress& address) { return eip712::word_of_address(address.bytes); }

}  // namespace

Digest256 struct_hash(const OrderIntent& intent) {
  StructPayload<8> payload(eip712::constant_type_hash<kOrderParamsType>());
  payload.append(symbol_word(intent.symbol))
      .append(intent.strategy.inner.bytes)
      .append(eip712::word_of_uint(static_cast<std::uint8_t>(intent.side)))
      .append(eip712::word_of_uint(order_type_number(intent.order_type)))
      .append(intent.nonce.bytes)
      .append(amount_word(intent.amount))
      .append(amount_word(intent.price))
      .append(amount_word(intent.stop_price));
  return payload.struct_hash();
}

Digest256 struct_hash(const CancelOrderIntent& intent) {
  StructPayload<3> payload(eip712::constant_type_hash<kCancelOrderParamsType>());
  payload.append(symbol_word(intent.symbol))
      .append(eip712::word_of_leading(intent.order_hash.bytes))
      .append(intent.nonce.bytes);
  return payload.struct_hash();
}

Digest256 struct_hash(const CancelAllIntent& intent) {
  StructPayload<3> payload(eip712::constant_type_hash<kCancelAllParamsType>());
  payload.append(symbol_word(intent.symbol))
      .append(intent.strategy.inner.bytes)
      .append(intent.nonce.bytes);
  return payload.struct_hash();
}

Digest256 struct_hash(const WithdrawIntent& intent) {
  StructPayload<4> payload(eip712::constant_type_hash<kWithdrawParamsType>());
  payload.append(intent.strategy_id.inner.bytes)
      .append(token_word(intent.currency))
      .append(amount_word(intent.amount))
      .append(intent.nonce.bytes);
  return payload.struct_hash();
}

Digest256 struct_hash(const WithdrawZOLIntent& intent) {
  StructPayload<2> payload(eip712::constant_type_hash<kWithdrawZOLParamsType>());
  payload.append(amount_word(intent.amount)).append(intent.nonce.bytes);
  return payload.struct_hash();
}

Digest256 struct_hash(const InsuranceFundWithdrawIntent& intent) {
  StructPayload<3> payload(eip712::constant_type_hash<kInsuranceFundWithdrawParamsType>());
  payload.append(token_word(intent.currency))
      .append(amount_word(intent.amount))
      .append(intent.nonce.bytes);
  return payload.struct_hash();
}

Digest256 struct_hash(const ProfileUpdate& intent) {
  StructPayload<2> payload(eip712::constant_type_hash<kUpdateProfileParamsType>());
  payload.append(eip712::word_of_bool(intent.pay_fees_in_zol)).append(intent.nonce.bytes);
  return payload.struct_hash();
}

Result<Bytes25> order_hash(const OrderIntent& intent, const eip712::MessageMetadata& metadata) {
  const Hash digest = hash_eip712(intent, metadata);
  auto key = eip712::recover_public_key(digest.bytes, intent.signature);
  if (!key) return std::unexpected(key.error());
  const primitives::EthAddress address = eip712::address_of(*key);
  std::array<std::uint8_t, 20 + 32> preimage{};
  std::copy(address.begin(), address.end(), preimage.begin());
  std::copy(digest.bytes.begin(), digest.bytes.end(), preimage.begin() + address.size());
  const Digest256 full = keccak256(preimage);
  return primitives::bytes25_from_slice(std::span(full).first<25>());
}

}  // namespace zol::requests

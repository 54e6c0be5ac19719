/*
 * Builds the 32-byte field words of each client intent, in the order of its type string, and
 * derives an order's hash from its signer and digest. The helpers turn symbols, unscaled amounts
 * and token addresses into words. Each struct_words overload returns a fixed array whose length
 * matches its type string's field count, and the header's struct_hash and typed_data templates
 * both consume it. order_hash computes the EIP-712 digest, recovers a public key from `signature`,
 * then hashes the signer's address followed by that digest.
 */
#include "requests/intent_eip712.h"

#include <algorithm>
#include <array>

#include "eip712/encoding.h"
#include "eip712/recovery.h"
#include "primitives/short_text.h"

namespace zol::requests {
namespace {

using eip712::Word;

// The symbol's short-text bytes are already a full 32-byte word, so they are returned unchanged.
Word symbol_word(const ProductSymbol& symbol) {
  return primitives::product_symbol_short_text(symbol).bytes;
}
// The amount is converted to its unsigned scaled value before being written as a big-endian uint
// word.
Word amount_word(UnscaledI128 amount) {
  return eip712::word_of_uint(decimal::to_unsigned_scaled(amount));
}
Word token_word(const TokenAddress& address) { return eip712::word_of_address(address.bytes); }

}  // namespace

// The word order must follow kOrderParamsType field by field; swapping two entries changes the
// struct hash and every signature check against it.
std::array<Word, 8> struct_words(const OrderIntent& intent) {
  return {symbol_word(intent.symbol),
          intent.strategy.inner.bytes,
          eip712::word_of_uint(static_cast<std::uint8_t>(intent.side)),
          eip712::word_of_uint(order_type_number(intent.order_type)),
          intent.nonce.bytes,
          amount_word(intent.amount),
          amount_word(intent.price),
          amount_word(intent.stop_price)};
}

std::array<Word, 3> struct_words(const CancelOrderIntent& intent) {
  // The 25-byte order hash is placed at the front of the word, and word_of_leading supplies the
  // padding.
  return {symbol_word(intent.symbol), eip712::word_of_leading(intent.order_hash.bytes),
          intent.nonce.bytes};
}

std::array<Word, 3> struct_words(const CancelAllIntent& intent) {
  return {symbol_word(intent.symbol), intent.strategy.inner.bytes, intent.nonce.bytes};
}

std::array<Word, 4> struct_words(const WithdrawIntent& intent) {
  return {intent.strategy_id.inner.bytes, token_word(intent.currency), amount_word(intent.amount),
          intent.nonce.bytes};
}

std::array<Word, 2> struct_words(const WithdrawZOLIntent& intent) {
  return {amount_word(intent.amount), intent.nonce.bytes};
}

std::array<Word, 3> struct_words(const InsuranceFundWithdrawIntent& intent) {
  return {token_word(intent.currency), amount_word(intent.amount), intent.nonce.bytes};
}

std::array<Word, 2> struct_words(const ProfileUpdate& intent) {
  return {eip712::word_of_bool(intent.pay_fees_in_zol), intent.nonce.bytes};
}

Result<Bytes25> order_hash(const OrderIntent& intent, const eip712::MessageMetadata& metadata) {
  const Hash digest = hash_eip712(intent, metadata);
  // Only `signature` is used here, never session_key_signature, so a session-key order hashes
  // under the session key's address.
  auto key = eip712::recover_public_key(digest.bytes, intent.signature);
  if (!key) return std::unexpected(key.error());
  const primitives::EthAddress address = eip712::address_of(*key);
  // The preimage is 52 bytes: the 20 address bytes at offset 0, then the 32 digest bytes at offset
  // 20.
  std::array<std::uint8_t, 20 + 32> preimage{};
  std::copy(address.begin(), address.end(), preimage.begin());
  std::copy(digest.bytes.begin(), digest.bytes.end(), preimage.begin() + address.size());
  const Digest256 full = keccak256(preimage);
  return primitives::bytes25_from_slice(std::span(full).first<25>());
}

}  // namespace zol::requests

// The EIP-712 content of the client intents: type strings, field words,
// struct hashes, typed data, digests, signer recovery and the order hash.
//
// Field words, per type string (each one 32-byte word):
//   bytes32 short text   the short text of a symbol's text
//   bytes32 strategy     the strategy id's 32 bytes
//   bytes32 orderHash    the 25 order-hash bytes, then 7 zero bytes
//   bytes32 nonce        the nonce's 32 bytes
//   uint256/uint128      big-endian; amounts and prices as value * 10^6
//   address              12 zero bytes, then the 20 address bytes
//   bool                 0 or 1
// An amount or price that is negative cannot be written: hashing such an
// intent throws InternalError "Negatives don't scale into unsigned: <value>".
#pragma once

#include <array>
#include <concepts>
#include <string_view>
#include <tuple>

#include "base/error.h"
#include "base/keccak.h"
#include "eip712/domain.h"
#include "eip712/encoding.h"
#include "eip712/session_key.h"
#include "eip712/typed_data.h"
#include "requests/intents.h"

namespace zol::requests {

inline constexpr std::string_view kOrderParamsType =
    "OrderParams(bytes32 symbol,bytes32 strategy,uint256 side,uint256 orderType,bytes32 nonce,"
    "uint256 amount,uint256 price,uint256 stopPrice)";
inline constexpr std::string_view kCancelOrderParamsType =
    "CancelOrderParams(bytes32 symbol,bytes32 orderHash,bytes32 nonce)";
inline constexpr std::string_view kCancelAllParamsType =
    "CancelAllParams(bytes32 symbol,bytes32 strategy,bytes32 nonce)";
inline constexpr std::string_view kWithdrawParamsType =
    "WithdrawParams(bytes32 strategyId,address currency,uint128 amount,bytes32 nonce)";
inline constexpr std::string_view kWithdrawZOLParamsType =
    "WithdrawZOLParams(uint128 amount,bytes32 nonce)";
inline constexpr std::string_view kInsuranceFundWithdrawParamsType =
    "InsuranceFundWithdrawParams(address currency,uint128 amount,bytes32 nonce)";
inline constexpr std::string_view kUpdateProfileParamsType =
    "UpdateProfileParams(bool payFeesInZol,bytes32 nonce)";

// struct_words returns an intent's field words, in the order of its type
// string: the one source of both its struct hash and its typed data.
std::array<eip712::Word, 8> struct_words(const OrderIntent& intent);
std::array<eip712::Word, 3> struct_words(const CancelOrderIntent& intent);
std::array<eip712::Word, 3> struct_words(const CancelAllIntent& intent);
std::array<eip712::Word, 4> struct_words(const WithdrawIntent& intent);
std::array<eip712::Word, 2> struct_words(const WithdrawZOLIntent& intent);
std::array<eip712::Word, 3> struct_words(const InsuranceFundWithdrawIntent& intent);
std::array<eip712::Word, 2> struct_words(const ProfileUpdate& intent);

// StructTypeOf<T>::kTypeString: the type string of intent T.
template <class T>
struct StructTypeOf;
template <>
struct StructTypeOf<OrderIntent> {
  static constexpr const std::string_view& kTypeString = kOrderParamsType;
};
template <>
struct StructTypeOf<CancelOrderIntent> {
  static constexpr const std::string_view& kTypeString = kCancelOrderParamsType;
};
template <>
struct StructTypeOf<CancelAllIntent> {
  static constexpr const std::string_view& kTypeString = kCancelAllParamsType;
};
template <>
struct StructTypeOf<WithdrawIntent> {
  static constexpr const std::string_view& kTypeString = kWithdrawParamsType;
};
template <>
struct StructTypeOf<WithdrawZOLIntent> {
  static constexpr const std::string_view& kTypeString = kWithdrawZOLParamsType;
};
template <>
struct StructTypeOf<InsuranceFundWithdrawIntent> {
  static constexpr const std::string_view& kTypeString = kInsuranceFundWithdrawParamsType;
};
template <>
struct StructTypeOf<ProfileUpdate> {
  static constexpr const std::string_view& kTypeString = kUpdateProfileParamsType;
};

template <class T>
concept Intent = requires(const T& intent) {
  struct_words(intent);
  { StructTypeOf<T>::kTypeString } -> std::convertible_to<std::string_view>;
};

// struct_hash returns the EIP-712 struct hash of an intent: the Keccak-256
// of its type hash and field words.
template <Intent T>
Digest256 struct_hash(const T& intent) {
  const auto words = struct_words(intent);
  eip712::StructPayload<std::tuple_size_v<decltype(words)>> payload(
      eip712::constant_type_hash<StructTypeOf<T>::kTypeString>());
  for (const eip712::Word& word : words) payload.append(word);
  return payload.struct_hash();
}

// typed_data returns the typed-data document of `intent` in the domain of
// `metadata`: what a wallet signs to give the digest of hash_eip712.
template <Intent T>
eip712::TypedData typed_data(const T& intent, const eip712::MessageMetadata& metadata) {
  const auto words = struct_words(intent);
  return eip712::make_typed_data(
      metadata, eip712::constant_struct_type<StructTypeOf<T>::kTypeString>(), words);
}

// hash_eip712 returns the digest a wallet signs for `intent` in the domain
// of `metadata`.
template <Intent T>
Hash hash_eip712(const T& intent, const eip712::MessageMetadata& metadata) {
  return eip712::typed_data_digest(eip712::domain_separator(metadata), struct_hash(intent));
}

// SignedBy: an intent's digest and the trader address that signed it.
struct SignedBy {
  Hash digest;
  TraderAddress signer;
  friend bool operator==(const SignedBy&, const SignedBy&) = default;
};

// kSignedThroughSessionKey: intents a session key may sign; their
// session_key_signature decides whether `signature` is the wallet's own.
template <class T>
inline constexpr bool kSignedThroughSessionKey = false;
template <>
inline constexpr bool kSignedThroughSessionKey<OrderIntent> = true;
template <>
inline constexpr bool kSignedThroughSessionKey<CancelOrderIntent> = true;

// recover_signer returns the digest of `intent` under `metadata` and its
// signer: through eip712::recover_session_signer for the intents of
// kSignedThroughSessionKey, directly from `signature` for the others.
// Errors as eip712::recover_public_key.
template <Intent T>
[[nodiscard]] Result<SignedBy> recover_signer(const T& intent,
                                              const eip712::MessageMetadata& metadata) {
  const Hash digest = hash_eip712(intent, metadata);
  Result<TraderAddress> signer = [&] {
    if constexpr (kSignedThroughSessionKey<T>)
      return eip712::recover_session_signer(digest.bytes, intent.signature,
                                            intent.session_key_signature);
    else
      return eip712::recover_wallet_signer(digest.bytes, intent.signature);
  }();
  if (!signer) return std::unexpected(signer.error());
  return SignedBy{digest, *signer};
}

// recover_signer(intent) is recover_signer under the operator context's
// chain id and contract. Throws InternalError when the operator context is
// unavailable.
template <Intent T>
[[nodiscard]] Result<SignedBy> recover_signer(const T& intent) {
  return recover_signer(intent, eip712::metadata_from_context());
}

// order_hash returns the order's unique hash: the first 25 bytes of
// keccak256(address || digest), where the digest is taken under `metadata`
// and the address is recovered from `signature` alone (for an order signed
// by a session key, the session key's address). Errors as
// eip712::recover_public_key.
[[nodiscard]] Result<Bytes25> order_hash(const OrderIntent& intent,
                                         const eip712::MessageMetadata& metadata);

// order_hash(intent) is order_hash under the operator context.
[[nodiscard]] inline Result<Bytes25> order_hash(const OrderIntent& intent) {
  return order_hash(intent, eip712::metadata_from_context());
}

}  // namespace zol::requests

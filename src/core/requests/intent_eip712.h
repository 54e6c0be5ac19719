// The EIP-712 content of the client intents: type strings, struct hashes,
// digests, signer recovery and the order hash.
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

#include <concepts>
#include <string_view>

#include "base/error.h"
#include "base/keccak.h"
#include "eip712/domain.h"
#include "eip712/session_key.h"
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

// struct_hash returns the EIP-712 struct hash of an intent: the Keccak-256
// of its type hash and field words.
Digest256 struct_hash(const OrderIntent& intent);
Digest256 struct_hash(const CancelOrderIntent& intent);
Digest256 struct_hash(const CancelAllIntent& intent);
Digest256 struct_hash(const WithdrawIntent& intent);
Digest256 struct_hash(const WithdrawZOLIntent& intent);
Digest256 struct_hash(const InsuranceFundWithdrawIntent& intent);
Digest256 struct_hash(const ProfileUpdate& intent);

template <class T>
concept Intent = requires(const T& intent) {
  { struct_hash(intent) } -> std::same_as<Digest256>;
};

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

#include "eip712/recovery.h"

#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include <algorithm>
#include <span>

#include "base/internal_error.h"

namespace zol::eip712 {
namespace {

// The static context does no allocation and carries no mutable state, so
// every thread may use it at once. Its self test runs once per process,
// under the guard of a function-local static; it emits nothing, so no log
// event (and no Python code) runs while that guard is held.
const secp256k1_context* verifying_context() {
  static const bool kSelfTested = [] {
    secp256k1_selftest();
    return true;
  }();
  (void)kSelfTested;
  return secp256k1_context_static;
}

Error crypto_error(std::string_view what) { return Error(ErrorKind::kCrypto, what); }

}  // namespace

Result<PublicKey> recover_public_key(const Digest256& digest,
                                     const primitives::Signature& signature) {
  const std::uint8_t v = signature.bytes[64];
  if (v < kMinRecoveryV || v > kMaxRecoveryV)
    return std::unexpected(crypto_error("InvalidRecoveryId"));

  const secp256k1_context* ctx = verifying_context();
  secp256k1_ecdsa_recoverable_signature recoverable;
  // parse_compact rejects r or s at or above the curve order.
  if (secp256k1_ecdsa_recoverable_signature_parse_compact(ctx, &recoverable,
                                                          signature.bytes.data(), v - 27) != 1)
    return std::unexpected(crypto_error("InvalidSignature"));

  secp256k1_ecdsa_signature plain;
  (void)secp256k1_ecdsa_recoverable_signature_convert(ctx, &plain, &recoverable);  // always 1
  // normalize answers 1 exactly when s lies above half the order; with a null
  // output it changes nothing.
  if (secp256k1_ecdsa_signature_normalize(ctx, nullptr, &plain) == 1)
    return std::unexpected(Error::other("Signature is not compliant with EIP-2"));

  secp256k1_pubkey point;
  if (secp256k1_ecdsa_recover(ctx, &point, &recoverable, digest.data()) != 1)
    return std::unexpected(crypto_error("InvalidSignature"));

  PublicKey key;
  std::size_t length = key.uncompressed.size();
  (void)secp256k1_ec_pubkey_serialize(ctx, key.uncompressed.data(), &length, &point,
                                      SECP256K1_EC_UNCOMPRESSED);  // always 1
  internal_check(length == key.uncompressed.size(), "an uncompressed key is 65 bytes");
  return key;
}

Result<PublicKey> parse_public_key(std::span<const std::uint8_t> bytes) {
  PublicKey key;
  if (bytes.size() == key.uncompressed.size()) {
    std::copy(bytes.begin(), bytes.end(), key.uncompressed.begin());
  } else if (bytes.size() + 1 == key.uncompressed.size()) {
    key.uncompressed[0] = 0x04;
    std::copy(bytes.begin(), bytes.end(), key.uncompressed.begin() + 1);
  } else {
    return std::unexpected(Error::other("Expected exactly 64 or 65 bytes"));
  }
  // ec_pubkey_parse also takes compressed and hybrid tags; only 0x04 is an
  // uncompressed key.
  secp256k1_pubkey point;
  if (key.uncompressed[0] != 0x04 ||
      secp256k1_ec_pubkey_parse(verifying_context(), &point, key.uncompressed.data(),
                                key.uncompressed.size()) != 1)
    return std::unexpected(crypto_error("InvalidPublicKey"));
  return key;
}

primitives::EthAddress address_of(const PublicKey& key) {
  const Digest256 digest = keccak256(std::span(key.uncompressed).subspan(1));
  primitives::EthAddress address;
  std::copy(digest.end() - address.size(), digest.end(), address.begin());
  return address;
}

primitives::TraderAddress trader_address_of(const PublicKey& key) {
  return primitives::trader_address_from_eth(address_of(key));
}

}  // namespace zol::eip712

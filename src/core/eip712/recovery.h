// secp256k1 public-key recovery from Ethereum signatures, and addresses.
//
// A signature is r (32 bytes, big-endian), s (32 bytes, big-endian) and v
// (1 byte). It is accepted only when v is 27..30 (recovery id v - 27), r and
// s are below the curve order, and s is in the lower half of the order
// (EIP-2). Recovery runs on libsecp256k1's static context, which needs no
// allocation and is safe to share between threads.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/error.h"
#include "base/keccak.h"
#include "primitives/byte_values.h"

namespace zol::eip712 {

// PublicKey: an uncompressed secp256k1 point, 0x04 || X || Y.
struct PublicKey {
  std::array<std::uint8_t, 65> uncompressed{};
  friend bool operator==(const PublicKey&, const PublicKey&) = default;
};

// The lowest and highest accepted v bytes.
inline constexpr std::uint8_t kMinRecoveryV = 27;
inline constexpr std::uint8_t kMaxRecoveryV = 30;

// recover_public_key returns the key that produced `signature` over
// `digest`. Errors, in the order checked:
//   Crypto "InvalidRecoveryId"                   v below 27 or above 30;
//   Crypto "InvalidSignature"                    r or s not below the order;
//   Other "Signature is not compliant with EIP-2"  s above half the order;
//   Crypto "InvalidSignature"                    no point recovers.
[[nodiscard]] Result<PublicKey> recover_public_key(const Digest256& digest,
                                                   const primitives::Signature& signature);

// parse_public_key returns the key of its uncompressed form without the tag
// (64 bytes, X || Y) or with it (65 bytes, 0x04 || X || Y). Errors, in the
// order checked:
//   Other "Expected exactly 64 or 65 bytes"  any other length;
//   Crypto "InvalidPublicKey"  a 65-byte form whose tag is not 0x04, or a
//                              point that is not on the curve.
[[nodiscard]] Result<PublicKey> parse_public_key(std::span<const std::uint8_t> bytes);

// address_of returns the last 20 bytes of the Keccak-256 of the 64 key
// bytes after the 0x04 tag.
primitives::EthAddress address_of(const PublicKey& key);

// trader_address_of returns the trader address (chain discriminant 0) of
// the key's address.
primitives::TraderAddress trader_address_of(const PublicKey& key);

}  // namespace zol::eip712

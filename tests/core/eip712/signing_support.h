// Test support: signing with libsecp256k1 and 256-bit arithmetic on
// big-endian byte arrays, to build signatures the recovery rules accept or
// reject.
#pragma once

#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "base/keccak.h"
#include "eip712/recovery.h"
#include "primitives/byte_values.h"

namespace zol::eip712::testing {

using U256 = std::array<std::uint8_t, 32>;  // big-endian

inline U256 u256_from_hex(std::string_view hex) {
  U256 out{};
  for (std::size_t i = 0; i < 32; ++i) {
    auto nibble = [](char c) {
      return std::uint8_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    };
    out[i] = std::uint8_t(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
  }
  return out;
}

// The secp256k1 group order and field prime.
inline const U256 kOrder =
    u256_from_hex("fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141");
inline const U256 kPrime =
    u256_from_hex("fffffffffffffffffffffffffffffffffffffffffffffffffffffffefffffc2f");

inline U256 u256_of(std::uint64_t v) {
  U256 out{};
  for (std::size_t i = 0; i < 8; ++i) out[31 - i] = std::uint8_t(v >> (8 * i));
  return out;
}

inline U256 add(const U256& a, const U256& b) {
  U256 out{};
  unsigned carry = 0;
  for (std::size_t i = 32; i-- > 0;) {
    const unsigned sum = unsigned(a[i]) + b[i] + carry;
    out[i] = std::uint8_t(sum);
    carry = sum >> 8;
  }
  return out;
}

inline U256 sub(const U256& a, const U256& b) {
  U256 out{};
  int borrow = 0;
  for (std::size_t i = 32; i-- > 0;) {
    int diff = int(a[i]) - b[i] - borrow;
    borrow = diff < 0;
    out[i] = std::uint8_t(diff + (borrow ? 256 : 0));
  }
  return out;
}

inline U256 half(const U256& a) {
  U256 out{};
  unsigned carry = 0;
  for (std::size_t i = 0; i < 32; ++i) {
    out[i] = std::uint8_t((a[i] >> 1) | (carry << 7));
    carry = a[i] & 1;
  }
  return out;
}

inline primitives::Signature make_signature(const U256& r, const U256& s, std::uint8_t v) {
  primitives::Signature sig;
  std::copy(r.begin(), r.end(), sig.bytes.begin());
  std::copy(s.begin(), s.end(), sig.bytes.begin() + 32);
  sig.bytes[64] = v;
  return sig;
}

inline U256 r_of(const primitives::Signature& sig) {
  U256 r;
  std::copy(sig.bytes.begin(), sig.bytes.begin() + 32, r.begin());
  return r;
}
inline U256 s_of(const primitives::Signature& sig) {
  U256 s;
  std::copy(sig.bytes.begin() + 32, sig.bytes.begin() + 64, s.begin());
  return s;
}

// A signing context of the tests' own; the library under test only
// verifies.
inline const secp256k1_context* signing_context() {
  static secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
  return ctx;
}

inline U256 secret_of(std::uint8_t fill) {
  U256 secret;
  secret.fill(fill);
  return secret;
}

// sign returns the Ethereum signature (r, s, 27 + recovery id) of `digest`.
inline primitives::Signature sign(const Digest256& digest, const U256& secret) {
  secp256k1_ecdsa_recoverable_signature sig;
  if (secp256k1_ecdsa_sign_recoverable(signing_context(), &sig, digest.data(), secret.data(),
                                       nullptr, nullptr) != 1)
    std::abort();
  primitives::Signature out;
  int recid = 0;
  secp256k1_ecdsa_recoverable_signature_serialize_compact(signing_context(), out.bytes.data(),
                                                          &recid, &sig);
  out.bytes[64] = std::uint8_t(27 + recid);
  return out;
}

// public_key_of returns the uncompressed public key of `secret`.
inline PublicKey public_key_of(const U256& secret) {
  secp256k1_pubkey point;
  if (secp256k1_ec_pubkey_create(signing_context(), &point, secret.data()) != 1) std::abort();
  PublicKey key;
  std::size_t length = key.uncompressed.size();
  secp256k1_ec_pubkey_serialize(signing_context(), key.uncompressed.data(), &length, &point,
                                SECP256K1_EC_UNCOMPRESSED);
  return key;
}

// verifies answers whether the plain (r, s) of `sig` verifies over `digest`
// under `key`, by ECDSA verification rather than recovery.
inline bool verifies(const primitives::Signature& sig, const Digest256& digest,
                     const PublicKey& key) {
  secp256k1_pubkey point;
  if (secp256k1_ec_pubkey_parse(signing_context(), &point, key.uncompressed.data(), 65) != 1)
    return false;
  secp256k1_ecdsa_signature plain;
  if (secp256k1_ecdsa_signature_parse_compact(signing_context(), &plain, sig.bytes.data()) != 1)
    return false;
  return secp256k1_ecdsa_verify(signing_context(), &plain, digest.data(), &point) == 1;
}

// is_x_coordinate answers whether `x` (below the field prime) is the x
// coordinate of a curve point.
inline bool is_x_coordinate(const U256& x) {
  std::array<std::uint8_t, 33> compressed{0x02};
  std::copy(x.begin(), x.end(), compressed.begin() + 1);
  secp256k1_pubkey point;
  return secp256k1_ec_pubkey_parse(signing_context(), &point, compressed.data(), 33) == 1;
}

inline Digest256 digest_of(std::string_view text) {
  return keccak256({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace zol::eip712::testing

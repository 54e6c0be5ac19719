/*
 * Tests public-key recovery from Ethereum signatures (r, s, v). It checks round trips with keys
 * signed by libsecp256k1, and addresses against eth-account results. It also lists every rejection
 * with its error kind and message, covering bad v, out-of-range r or s, and high s under EIP-2.
 * Further cases cover the boundary s = n/2 and recovery ids 2 and 3, which need r + n to be a
 * curve x coordinate. The signing and arithmetic helpers come from signing_support.h.
 */
#include "eip712/recovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eip712/signing_support.h"

namespace zol::eip712 {
namespace {

using namespace testing;

TEST(RecoverPublicKey, RecoversTheKeyThatSigned) {
  // The secrets 1 and n - 1 are the smallest and largest valid private keys.
  const U256 secrets[] = {u256_of(1), u256_of(2), secret_of(0x11), secret_of(0x7f),
                          sub(kOrder, u256_of(1))};
  for (const U256& secret : secrets) {
    for (std::string_view text : {"", "an order", "another order"}) {
      // The trace uses the last byte of the secret, which tells these secrets apart.
      SCOPED_TRACE(std::string(text) + " / " + std::to_string(secret[31]));
      const Digest256 digest = digest_of(text);
      auto key = recover_public_key(digest, sign(digest, secret));
      ASSERT_TRUE(key.has_value()) << key.error().message();
      EXPECT_EQ(*key, public_key_of(secret));
    }
  }
}

TEST(RecoverPublicKey, AddressesOfKnownKeys) {
  // Addresses computed by eth-account (Account.from_key(secret).address).
  struct Case {
    U256 secret;
    std::string address;
  };
  const Case cases[] = {
      {u256_of(1), "0x7e5f4552091a69125d5dfcb7b8c2659029395bdf"},
      {u256_of(2), "0x2b5ad5c4795c026514f8317c7a215e218dccd6cf"},
      {secret_of(0x11), "0xa3607f9b017b2fdf2863d10576ecc2ee581c74ed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const PublicKey key = public_key_of(c.secret);
    EXPECT_EQ(primitives::to_text(primitives::TokenAddress{address_of(key)}), c.address);
    // trader_address_of gives a 21-byte address: a zero byte followed by the 20-byte address.
    EXPECT_EQ(primitives::to_text(trader_address_of(key)), "0x00" + c.address.substr(2));
  }
}

// Holds one rejected signature, together with the error kind and message it must produce.
struct Rejection {
  std::string label;
  primitives::Signature signature;
  ErrorKind kind;
  std::string message;
};

TEST(RecoverPublicKey, Rejections) {
  const Digest256 digest = digest_of("an order");
  const primitives::Signature good = sign(digest, secret_of(0x11));
  const U256 r = r_of(good);
  const U256 s = s_of(good);
  const std::uint8_t v = good.bytes[64];
  // v = 27 + recovery id, so swapping 27 and 28 selects the other y parity.
  const std::uint8_t flipped_v = v == 27 ? 28 : 27;
  const U256 half_order = half(kOrder);
  // If r exceeds p - n, then r + n is at least the field prime, so ids 2 and 3 (v 29 and 30)
  // cannot name a point.
  ASSERT_LT(sub(kPrime, kOrder), r) << "the sample r must be too large for ids 2 and 3";

  const std::string bad_id = "Error with crypto tooling: InvalidRecoveryId";
  const std::string bad_sig = "Error with crypto tooling: InvalidSignature";
  const std::string eip2 = "Signature is not compliant with EIP-2";
  // "v before r" pairs v 31 with an r that would otherwise give InvalidSignature, so v is checked
  // before r. "high s before recovery" uses r = 0, which alone gives InvalidSignature, so the
  // EIP-2 check runs before the r check. EIP-2 failures have kind kOther, and the others have kind
  // kCrypto.
  const Rejection cases[] = {
      {"v 0", make_signature(r, s, 0), ErrorKind::kCrypto, bad_id},
      {"v 1", make_signature(r, s, 1), ErrorKind::kCrypto, bad_id},
      {"v 26", make_signature(r, s, 26), ErrorKind::kCrypto, bad_id},
      {"v 31", make_signature(r, s, 31), ErrorKind::kCrypto, bad_id},
      {"v 255", make_signature(r, s, 255), ErrorKind::kCrypto, bad_id},
      {"unsigned", primitives::Signature{}, ErrorKind::kCrypto, bad_id},
      {"v before r", make_signature(kOrder, s, 31), ErrorKind::kCrypto, bad_id},
      {"r is the order", make_signature(kOrder, s, v), ErrorKind::kCrypto, bad_sig},
      {"r all ones", make_signature(secret_of(0xff), s, v), ErrorKind::kCrypto, bad_sig},
      {"s is the order", make_signature(r, kOrder, v), ErrorKind::kCrypto, bad_sig},
      {"s above the order", make_signature(r, add(kOrder, u256_of(5)), v), ErrorKind::kCrypto,
       bad_sig},
      // The mirrored signature (r, n - s) is valid ECDSA for the same key;
      // only the low-s rule rejects it.
      {"high s of a valid signature", make_signature(r, sub(kOrder, s), flipped_v),
       ErrorKind::kOther, eip2},
      {"s just above half", make_signature(r, add(half_order, u256_of(1)), v), ErrorKind::kOther,
       eip2},
      {"s order - 1", make_signature(r, sub(kOrder, u256_of(1)), v), ErrorKind::kOther, eip2},
      {"high s before recovery", make_signature(U256{}, sub(kOrder, s), v), ErrorKind::kOther,
       eip2},
      {"r zero", make_signature(U256{}, s, v), ErrorKind::kCrypto, bad_sig},
      {"s zero", make_signature(r, U256{}, v), ErrorKind::kCrypto, bad_sig},
      // Recovery ids 2 and 3 need r + n below the field prime.
      {"id 2 with a large r", make_signature(r, s, 29), ErrorKind::kCrypto, bad_sig},
      {"id 3 with a large r", make_signature(r, s, 30), ErrorKind::kCrypto, bad_sig},
  };
  for (const Rejection& c : cases) {
    SCOPED_TRACE(c.label);
    auto key = recover_public_key(digest, c.signature);
    ASSERT_FALSE(key.has_value());
    EXPECT_EQ(key.error().kind(), c.kind);
    EXPECT_EQ(key.error().message(), c.message);
  }
}

// half(kOrder) rounds down because n is odd, giving floor(n/2). The low-s rule rejects only s
// above this, so s = floor(n/2) must recover for either parity.
TEST(RecoverPublicKey, HalfTheOrderIsStillLowS) {
  const Digest256 digest = digest_of("an order");
  const primitives::Signature good = sign(digest, secret_of(0x22));
  const U256 half_order = half(kOrder);
  for (std::uint8_t v : {std::uint8_t{27}, std::uint8_t{28}}) {
    SCOPED_TRACE(int(v));
    const primitives::Signature edge = make_signature(r_of(good), half_order, v);
    auto key = recover_public_key(digest, edge);
    ASSERT_TRUE(key.has_value()) << key.error().message();
    EXPECT_TRUE(verifies(edge, digest, *key));
  }
}

// An r for which r + n is still the x coordinate of a curve point, so that
// recovery ids 2 and 3 name real points.
U256 small_r_with_high_twin() {
  // Tries r = 1, 2, … until r + n passes is_x_coordinate. Since p - n is far larger than these
  // candidates, r + n stays below p. About half of all x values lie on the curve, so the loop ends
  // quickly.
  for (std::uint64_t candidate = 1;; ++candidate) {
    const U256 x = add(u256_of(candidate), kOrder);
    if (is_x_coordinate(x)) return u256_of(candidate);
  }
}

TEST(RecoverPublicKey, RecoveryIdsTwoAndThree) {
  const Digest256 digest = digest_of("an order");
  const U256 r = small_r_with_high_twin();
  // Any s in range will do: recovery builds a key for which this (r, s) verifies, even though no
  // one signed.
  const U256 s = u256_of(12345);
  std::vector<PublicKey> keys;
  for (std::uint8_t v : {std::uint8_t{29}, std::uint8_t{30}}) {
    SCOPED_TRACE(int(v));
    const primitives::Signature sig = make_signature(r, s, v);
    auto key = recover_public_key(digest, sig);
    ASSERT_TRUE(key.has_value()) << key.error().message();
    EXPECT_TRUE(verifies(sig, digest, *key));
    keys.push_back(*key);
  }
  // Ids 2 and 3 differ only in the parity of y, so they give two distinct keys.
  EXPECT_NE(keys[0], keys[1]);
  // Ids 0 and 1 take x = r itself, a different point (or none at all).
  for (std::uint8_t v : {std::uint8_t{27}, std::uint8_t{28}}) {
    auto low = recover_public_key(digest, make_signature(r, s, v));
    if (low.has_value()) {
      EXPECT_NE(*low, keys[0]);
      EXPECT_NE(*low, keys[1]);
    }
  }
}

}  // namespace
}  // namespace zol::eip712

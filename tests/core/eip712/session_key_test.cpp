/*
 * Tests one-click-trading (1CT) signer recovery. An order may be signed by the wallet directly. It
 * may instead be signed by a session key, whose uncompressed public-key text the wallet signed as
 * an Ethereum personal message. The fixed signatures come from eth-account, and fresh keys from
 * signing_support. Other tests check the exact message bytes and parsing of public keys, each
 * error path, and the log events reported during recovery.
 */
#include "eip712/session_key.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/hex.h"
#include "base/log.h"
#include "eip712/signing_support.h"
#include "support/test_values.h"

namespace zol::eip712 {
namespace {

using test_values::signature;
using namespace testing;

// Produced with eth-account: the wallet is Account.from_key(0x11 * 32), the
// session key Account.from_key(0x22 * 32). `order_digest` is the digest of
// an order; the session key signed it with unsafe_sign_hash, and the wallet
// signed the session key's public key text ("0x04…") with
// sign_message(encode_defunct(text=…)).
constexpr std::string_view kOrderDigest =
    "0xbbdac353095549dd5b2d399eada2d87793f9bd06f297158f3583f2b3d2ab06bf";
constexpr std::string_view kOrderSignedBySession =
    "0xf1e974486f617bc5cefdc5843dfb039a072af9f01a46ec2908ef51c4fa9b7d714df0282a2490fb06d52f717dbf"
    "2e0d6ae01b5ac49dab1e4524f0482cce722d791c";
constexpr std::string_view kSessionKeySignedByWallet =
    "0xb6c00019d4eda36c98a6700a11f7461db55535cbbc698169be43ba25a7b993950c7b1059a683d0b93e48e36c44"
    "a93622967f517aa91eee5f41c1daaf83f450011c";
constexpr std::string_view kOrderSignedByWallet =
    "0x55be211cb648db8e250e45c90c5ba71914ba1992128f8be63f1008650304833d33a0e9ac99feea13d7f44ca90e"
    "6a35a3bd1835991915dc802ce90c39757cf5521b";
// Signers print as 21-byte trader addresses: a leading 00 byte, then the 20-byte address.
constexpr std::string_view kWallet = "0x0019e7e376e7c213b7e7e7e46cc70a5dd086daff2a";
constexpr std::string_view kSession = "0x001563915e194d8cfba1943570603f7606a3115508";

// value() throws if kOrderDigest fails to parse.
Digest256 order_digest() { return primitives::parse_hash(kOrderDigest).value().bytes; }

TEST(SessionKeyMessage, IsThePersonalMessageOfTheKeyText) {
  const PublicKey key = public_key_of(secret_of(0x22));
  const auto message = session_key_message(key);
  // The message is 161 bytes: 0x19 (1 byte), "Ethereum Signed Message:\n" (25), the length "132"
  // (3), and the key text. The key text is 132 characters, being "0x" plus 130 hex digits for the
  // 65-byte key.
  static_assert(std::tuple_size_v<decltype(message)> == 161);
  const std::string text(message.begin(), message.end());
  EXPECT_EQ(text, std::string("\x19") + "Ethereum Signed Message:\n132" + "0x" +
                      hex_encode(key.uncompressed));
  // Offset 29 is 1 + 25 + 3, where the key text starts with "0x" and the 0x04 uncompressed tag.
  EXPECT_EQ(text.substr(29, 4), "0x04");
}

TEST(SessionKeyText, IsTheTextInsideThePersonalMessage) {
  const PublicKey key = public_key_of(secret_of(0x22));
  const auto message = session_key_message(key);
  const std::string text = session_key_text(key);
  EXPECT_EQ(text, "0x" + hex_encode(key.uncompressed));
  // The key text is the last 132 bytes of the message.
  EXPECT_EQ(text, std::string(message.end() - 132, message.end()));
}

// A key is accepted as 65 bytes with its 0x04 tag or as 64 bytes without it. Dropping the first
// two hex digits removes that tag from the text form.
TEST(ParsePublicKey, TakesTheUncompressedFormWithOrWithoutItsTag) {
  const PublicKey key = public_key_of(secret_of(0x22));
  const std::span<const std::uint8_t> tagged(key.uncompressed);
  const std::string digits = hex_encode(key.uncompressed);
  EXPECT_EQ(parse_public_key(tagged).value(), key);
  EXPECT_EQ(parse_public_key(tagged.subspan(1)).value(), key);
  EXPECT_EQ(parse_session_key_hex(digits).value(), key);
  EXPECT_EQ(parse_session_key_hex("0x" + digits.substr(2)).value(), key);

  std::vector<std::uint8_t> compressed_tag(tagged.begin(), tagged.end());
  // With tag 0x02 the key keeps 65 bytes, so it fails as an invalid key rather than on length.
  compressed_tag[0] = 0x02;
  std::vector<std::uint8_t> off_curve(tagged.begin(), tagged.end());
  // Flipping the low bit of y moves the point off the curve.
  off_curve.back() ^= 1;
  struct Case {
    std::string label;
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  // Starting two bytes in leaves 63 bytes, one short of the untagged form.
  const Case cases[] = {
      {"empty", {}, "Expected exactly 64 or 65 bytes"},
      {"63 bytes", std::vector<std::uint8_t>(tagged.begin() + 2, tagged.end()),
       "Expected exactly 64 or 65 bytes"},
      {"66 bytes", std::vector<std::uint8_t>(66, 4), "Expected exactly 64 or 65 bytes"},
      {"compressed tag", compressed_tag, "Error with crypto tooling: InvalidPublicKey"},
      {"off the curve", off_curve, "Error with crypto tooling: InvalidPublicKey"},
      {"untagged off the curve", std::vector<std::uint8_t>(off_curve.begin() + 1, off_curve.end()),
       "Error with crypto tooling: InvalidPublicKey"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto parsed = parse_public_key(c.bytes);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().message(), c.message);
  }
  // Dropping one digit leaves 129 hex digits, an odd count.
  auto odd = parse_session_key_hex(digits.substr(1));
  ASSERT_FALSE(odd.has_value());
  EXPECT_EQ(odd.error().message(), "Error parsing string into struct: OddLength");
}

// Holds one recovery case: the order signature, the wallet's signature of the session key if
// present, and the signer text expected.
struct SignerCase {
  std::string label;
  std::string_view signature;
  std::optional<std::string_view> session_key_signature;
  std::string_view signer;
};

// Without a wallet signature, a session-signed order recovers to the session key's own address.
// With that signature, it recovers to the wallet.
TEST(RecoverSessionSigner, MatchesAnIndependentImplementation) {
  const SignerCase cases[] = {
      {"wallet signed", kOrderSignedByWallet, std::nullopt, kWallet},
      {"session key with its wallet signature", kOrderSignedBySession, kSessionKeySignedByWallet,
       kWallet},
      {"session key alone", kOrderSignedBySession, std::nullopt, kSession},
  };
  for (const SignerCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::optional<primitives::Signature> session;
    if (c.session_key_signature) session = signature(*c.session_key_signature);
    auto signer = recover_session_signer(order_digest(), signature(c.signature), session);
    ASSERT_TRUE(signer.has_value()) << signer.error().message();
    EXPECT_EQ(primitives::to_text(*signer), c.signer);
  }
  // recover_wallet_signer recovers directly from the order signature with no session step.
  auto direct = recover_wallet_signer(order_digest(), signature(kOrderSignedByWallet));
  ASSERT_TRUE(direct.has_value());
  EXPECT_EQ(primitives::to_text(*direct), kWallet);
}

TEST(RecoverSessionSigner, EitherSignatureCanFail) {
  primitives::Signature bad_v = signature(kSessionKeySignedByWallet);
  // v = 0 makes the wallet's signature of the session key fail, even though the order signature is
  // good.
  bad_v.bytes[64] = 0;
  const primitives::Signature by_session = signature(kOrderSignedBySession);
  // The mirrored (r, n - s) keeps the original v, yet it is still refused as high s.
  const primitives::Signature high_s =
      make_signature(r_of(by_session), sub(kOrder, s_of(by_session)), by_session.bytes[64]);
  struct Case {
    std::string label;
    primitives::Signature signature;
    std::optional<primitives::Signature> session_key_signature;
    std::string message;
  };
  const Case cases[] = {
      {"session key signature", signature(kOrderSignedBySession), bad_v,
       "Error with crypto tooling: InvalidRecoveryId"},
      {"intent signature", high_s, signature(kSessionKeySignedByWallet),
       "Signature is not compliant with EIP-2"},
      {"unsigned intent", primitives::Signature{}, std::nullopt,
       "Error with crypto tooling: InvalidRecoveryId"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto signer = recover_session_signer(order_digest(), c.signature, c.session_key_signature);
    ASSERT_FALSE(signer.has_value());
    EXPECT_EQ(signer.error().message(), c.message);
  }
}

TEST(RecoverSessionSigner, RoundTripsWithFreshKeys) {
  for (int fill : {0x31, 0x42, 0x53}) {
    SCOPED_TRACE(int(fill));
    const U256 wallet = secret_of(std::uint8_t(fill));
    // The session secret uses fill + 1, so it always differs from the wallet secret.
    const U256 session = secret_of(std::uint8_t(fill + 1));
    const Digest256 digest = digest_of("intent " + std::to_string(fill));
    const primitives::Signature intent_signature = sign(digest, session);
    const primitives::Signature wallet_signature =
        sign(session_key_message_hash(public_key_of(session)), wallet);
    auto signer = recover_session_signer(digest, intent_signature, wallet_signature);
    ASSERT_TRUE(signer.has_value()) << signer.error().message();
    EXPECT_EQ(*signer, trader_address_of(public_key_of(wallet)));
  }
}

// Collects the events of one test; installed for the test's duration only.
std::vector<std::pair<log::Level, std::string>> g_events;
// The first lambda accepts every level, so trace events are collected too.
const log::LogSink kCollector{
    [](log::Level) noexcept { return true; },
    [](log::Level level, std::string_view message) noexcept {
      g_events.emplace_back(level, std::string(message));
    }};

TEST(RecoverSessionSigner, ReportsEachStep) {
  g_events.clear();
  log::install_sink(&kCollector);
  auto signer = recover_session_signer(order_digest(), signature(kOrderSignedBySession),
                                       signature(kSessionKeySignedByWallet));
  // The sink is removed before any ASSERT, so a failing assertion cannot leave it installed for
  // later tests.
  log::install_sink(nullptr);
  ASSERT_TRUE(signer.has_value());
  // Recovery with a session key reports four events: the first key is recovered, the session case
  // is detected, the prefixed message is traced, and the wallet signer is found.
  ASSERT_EQ(g_events.size(), 4u);
  EXPECT_EQ(g_events[0], std::pair(log::Level::kDebug,
                                   std::string("initial public key recovered from 1CT intent")));
  EXPECT_EQ(g_events[1],
            std::pair(log::Level::kDebug,
                      std::string("1CT intent was signed by a session key, need to recover the "
                                  "trader address still")));
  EXPECT_EQ(g_events[2].first, log::Level::kTrace);
  // The trace lists the prefixed message bytes in decimal, beginning with 0x19 and the letters
  // "Et".
  EXPECT_TRUE(g_events[2].second.starts_with("Hashing eth prefixes bytes [25, 69, 116, "))
      << g_events[2].second;
  EXPECT_EQ(g_events[3], std::pair(log::Level::kDebug,
                                   "signer recovered from 1CT intent " + std::string(kWallet)));
}

}  // namespace
}  // namespace zol::eip712

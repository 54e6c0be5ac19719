/*
 * Checks the intent request types against fixed vectors from an independent EIP-712
 * implementation. It covers digests for each intent kind and for a second chain, signer and
 * order-hash recovery under wallet and session-key signatures, the refusal to hash negative
 * amounts, and the JSON envelope and debug text forms. The make_* builders return fixed intents
 * that share one nonce and carry default signatures; each test copies one and changes only the
 * fields it studies. Expected values are compared as text through primitives::to_text, so encoding
 * and formatting are checked together.
 */
#include "requests/intents.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "base/hex.h"
#include "base/internal_error.h"
#include "decimal/parse.h"
#include "eip712/signing_support.h"
#include "requests/intent_eip712.h"
#include "requests/intent_json.h"
#include "support/test_values.h"

namespace zol::requests {
namespace {

using test_values::amount;
using test_values::local_chain;
using test_values::signature;
using test_values::symbol;
using eip712::MessageMetadata;

// The expected digests, signatures and hashes below were produced with
// eth-account: encode_typed_data(full_message=…) over the domain {name
// "Quenteral", version "1", chainId, verifyingContract} and the type string
// of each intent, hashed with _hash_eip191_message; signatures with
// Account.unsafe_sign_hash and, for the session key, sign_message of
// encode_defunct(text="0x04…"). Wallet key 0x11 * 32, session key 0x22 * 32.

Hash sample_nonce() {
  // Bytes run from 0x20 at index 0 to 0x3f at index 31, all distinct, so a reversed or shifted
  // nonce encoding changes every digest below.
  Hash nonce;
  for (std::size_t i = 0; i < 32; ++i) nonce.bytes[i] = std::uint8_t(0x20 + i);
  return nonce;
}
// Unwraps the parse result, so it assumes the builders pass names that parse.
StrategyId strategy(std::string_view name) { return accounting::parse_strategy_id(name).value(); }
// Every byte is 0x0b; the JSON test expects this as the hex currency text of withdraw and
// insurance fund withdraw.
TokenAddress token() {
  TokenAddress address;
  address.bytes.fill(0x0b);
  return address;
}

// A post-only limit ask of 1.5 at 2000 with stop price 0 and no session key signature.
// kOrderDigest and the three signature constants were made over exactly this intent, so changing
// any field here breaks the IntentSigner and IntentJson expectations.
OrderIntent make_order() {
  return OrderIntent{symbol("ETHP"), strategy("main"),   OrderSide::kAsk,
                     OrderType::kPostOnlyLimit, sample_nonce(), amount("1.5"),
                     amount("2000"), amount("0"),     std::nullopt, Signature{}};
}
CancelOrderIntent make_cancel_order() {
  Bytes25 order_hash;
  // Bytes 1 through 25, which the JSON and debug-form tests expect back in order.
  for (std::size_t i = 0; i < 25; ++i) order_hash.bytes[i] = std::uint8_t(i + 1);
  return CancelOrderIntent{symbol("BTCFH"), order_hash, sample_nonce(), std::nullopt, Signature{}};
}
CancelAllIntent make_cancel_all() {
  return CancelAllIntent{symbol("ETHFM"), strategy("alt"), sample_nonce(), Signature{}};
}
WithdrawIntent make_withdraw() {
  return WithdrawIntent{strategy("main"), token(), amount("12.345678"), sample_nonce(), {}};
}
WithdrawZOLIntent make_withdraw_zol() {
  return WithdrawZOLIntent{amount("7.000001"), sample_nonce(), {}};
}
InsuranceFundWithdrawIntent make_fund_withdraw() {
  return InsuranceFundWithdrawIntent{token(), amount("100"), sample_nonce(), {}};
}
ProfileUpdate make_profile_update() { return ProfileUpdate{sample_nonce(), true, {}}; }

// kOrderSignedByWallet and kOrderSignedBySession both sign kOrderDigest. kSessionKeySignedByWallet
// is the wallet's grant of the session key, and it is the only one of the three that is not over
// the digest.
constexpr std::string_view kOrderSignedByWallet =
    "0x55be211cb648db8e250e45c90c5ba71914ba1992128f8be63f1008650304833d33a0e9ac99feea13d7f44ca90e"
    "6a35a3bd1835991915dc802ce90c39757cf5521b";
constexpr std::string_view kOrderSignedBySession =
    "0xf1e974486f617bc5cefdc5843dfb039a072af9f01a46ec2908ef51c4fa9b7d714df0282a2490fb06d52f717dbf"
    "2e0d6ae01b5ac49dab1e4524f0482cce722d791c";
constexpr std::string_view kSessionKeySignedByWallet =
    "0xb6c00019d4eda36c98a6700a11f7461db55535cbbc698169be43ba25a7b993950c7b1059a683d0b93e48e36c44"
    "a93622967f517aa91eee5f41c1daaf83f450011c";
constexpr std::string_view kOrderDigest =
    "0xbbdac353095549dd5b2d399eada2d87793f9bd06f297158f3583f2b3d2ab06bf";
// The signer addresses that recover_signer must report: the wallet whenever its grant is present,
// the session key only when it signs alone.
constexpr std::string_view kWallet = "0x0019e7e376e7c213b7e7e7e46cc70a5dd086daff2a";
constexpr std::string_view kSession = "0x001563915e194d8cfba1943570603f7606a3115508";

// Each intent kind is hashed under the local domain. The last case hashes the same order under
// chain id 31337 and an all-0xff contract, which shows that both domain fields enter the digest.
TEST(IntentDigest, MatchesAnIndependentImplementation) {
  struct Case {
    std::string label;
    Hash digest;
    std::string expected;
  };
  // Supplies the chain id and verifying contract that fill the domain for every other case.
  const MessageMetadata m = local_chain();
  const Case cases[] = {
      {"order", hash_eip712(make_order(), m), std::string(kOrderDigest)},
      {"cancel order", hash_eip712(make_cancel_order(), m),
       "0xfeafb96bc8cf102df90319b3bee21d9b39a0dceacd71503e700431a92d99fc11"},
      {"cancel all", hash_eip712(make_cancel_all(), m),
       "0x4e6119f4b5060d3759085b538b88727c610c4dbf2e7f668a9fc6e67e96246e4d"},
      {"withdraw", hash_eip712(make_withdraw(), m),
       "0x03528f279b7349a8e8224365698bc1060e929d5758f420d4481ca4e31022bd83"},
      {"withdraw zol", hash_eip712(make_withdraw_zol(), m),
       "0xe4dbf4d41b488c26dc8fa4652f46a6d6da1b346c43e7ebfcad7e36514c0d9722"},
      {"insurance fund withdraw", hash_eip712(make_fund_withdraw(), m),
       "0x08d97cc46d32b4226b86db2a4e1fdd1b585236feaea8035bae13663b9a26bb9b"},
      {"profile update", hash_eip712(make_profile_update(), m),
       "0x42d9454e830c19aa722fbf2901f7078f1e5dca45af1d439d0fe6b0a5d2bde98e"},
      {"order on another chain",
       hash_eip712(make_order(), MessageMetadata{31337, [] {
                                                   primitives::EthAddress a;
                                                   a.fill(0xff);
                                                   return a;
                                                 }()}),
       "0x97d3588489906ab8556aecee64c4ea7450c2a5888217bdf32934f19760600416"},
  };
  // SCOPED_TRACE adds the label to any failure, and the loop keeps going after a mismatch because
  // EXPECT_EQ does not return.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(primitives::to_text(c.digest), c.expected);
  }
}

// A signer hashes the intent before any signature exists, so the digest has to stay the same once
// signature and session_key_signature are filled in. Otherwise recover_signer would check a
// different message from the one that was signed.
TEST(IntentDigest, SignaturesDoNotEnterTheDigest) {
  const MessageMetadata m = local_chain();
  OrderIntent signed_order = make_order();
  signed_order.signature = signature(kOrderSignedBySession);
  signed_order.session_key_signature = signature(kSessionKeySignedByWallet);
  EXPECT_EQ(hash_eip712(signed_order, m), hash_eip712(make_order(), m));
  ProfileUpdate signed_update = make_profile_update();
  signed_update.signature = signature(kOrderSignedByWallet);
  EXPECT_EQ(hash_eip712(signed_update, m), hash_eip712(make_profile_update(), m));
}

// Hashing writes each amount as an unsigned EIP-712 integer. A negative price, stop price or
// amount throws InternalError with a message that ends in the amount's text, and each variant
// below changes exactly one such field.
TEST(IntentDigest, NegativeAmountsCannotBeHashed) {
  OrderIntent negative_price = make_order();
  negative_price.price = amount("-2000");
  OrderIntent negative_stop = make_order();
  negative_stop.stop_price = amount("-0.5");
  WithdrawIntent withdraw = make_withdraw();
  withdraw.amount = amount("-1.5");
  WithdrawZOLIntent zol = make_withdraw_zol();
  zol.amount = amount("-0.000001");
  InsuranceFundWithdrawIntent fund = make_fund_withdraw();
  fund.amount = amount("-100");
  struct Case {
    std::string label;
    std::function<void()> hash;
    std::string message;
  };
  const MessageMetadata m = local_chain();
  const Case cases[] = {
      {"order price", [&] { (void)hash_eip712(negative_price, m); }, "-2000"},
      {"order stop price", [&] { (void)hash_eip712(negative_stop, m); }, "-0.5"},
      {"withdraw", [&] { (void)hash_eip712(withdraw, m); }, "-1.5"},
      {"withdraw zol", [&] { (void)hash_eip712(zol, m); }, "-0.000001"},
      {"insurance fund", [&] { (void)hash_eip712(fund, m); }, "-100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // If the hash returns, ADD_FAILURE records "hashed" and the loop goes on. An exception other
    // than InternalError is not caught here and fails the whole test.
    try {
      c.hash();
      ADD_FAILURE() << "hashed";
    } catch (const InternalError& e) {
      EXPECT_EQ(std::string(e.what()), "Negatives don't scale into unsigned: " + c.message);
    }
  }
}

// There are three schemes: the wallet signs the order; the session key signs it and the wallet's
// grant is attached; or the session key signs it with no grant. The digest is the same in all
// three. With a grant the signer is the wallet, and without one it is the session address.
TEST(IntentSigner, WalletAndSessionKeySchemes) {
  struct Case {
    std::string label;
    std::string_view signature;
    std::optional<std::string_view> session_key_signature;
    std::string_view signer;
    std::string_view order_hash;
  };
  // The order hash always names the key that signed the order itself.
  const Case cases[] = {
      {"wallet", kOrderSignedByWallet, std::nullopt, kWallet,
       "0xc751b2b433276d3b19cf909fa656d37bbefe867e96ce5589a6"},
      {"session key and wallet", kOrderSignedBySession, kSessionKeySignedByWallet, kWallet,
       "0xadd2b425020c8eb0ea0ed4836f787b26ee058044f2c4364bca"},
      {"session key alone", kOrderSignedBySession, std::nullopt, kSession,
       "0xadd2b425020c8eb0ea0ed4836f787b26ee058044f2c4364bca"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    OrderIntent order = make_order();
    order.signature = signature(c.signature);
    // Left as the builder's nullopt when the case has no grant.
    if (c.session_key_signature) order.session_key_signature = signature(*c.session_key_signature);
    auto signed_by = recover_signer(order, local_chain());
    // ASSERT_TRUE returns from the whole test, so a failed recovery skips the remaining cases.
    ASSERT_TRUE(signed_by.has_value()) << signed_by.error().message();
    EXPECT_EQ(primitives::to_text(signed_by->digest), kOrderDigest);
    EXPECT_EQ(primitives::to_text(signed_by->signer), c.signer);
    // order_hash can fail. UnsignedIntentsRecoverNoSigner shows that it reports the recovery error
    // for an unsigned order, so it depends on the signature as well as the fields.
    auto hash = order_hash(order, local_chain());
    ASSERT_TRUE(hash.has_value()) << hash.error().message();
    EXPECT_EQ(primitives::to_text(*hash), c.order_hash);
  }
}

// Signs every intent kind with fresh keys: the plain intents with the
// wallet, the session-key intents through a session key.
TEST(IntentSigner, EveryIntentRecoversItsSigner) {
  using namespace eip712::testing;
  const MessageMetadata m = local_chain();
  // Two distinct test secrets. Only the wallet's address is expected, even for intents signed
  // through the session key.
  const U256 wallet = secret_of(0x61);
  const U256 session = secret_of(0x62);
  const TraderAddress expected = eip712::trader_address_of(public_key_of(wallet));
  // The wallet's signature over the session key's message hash, which is the same kind of grant as
  // kSessionKeySignedByWallet, made once and attached to every session-signed intent.
  const Signature session_grant =
      sign(eip712::session_key_message_hash(public_key_of(session)), wallet);

  // The intent is taken by value, so each call signs its own copy. The digest is taken before the
  // signature is set, which relies on signatures staying out of the digest.
  auto check = [&](auto intent, bool through_session) {
    const Hash digest = hash_eip712(intent, m);
    intent.signature = sign(digest.bytes, through_session ? session : wallet);
    // The session_key_signature assignment is compiled only for intent types that
    // kSignedThroughSessionKey accepts.
    if constexpr (kSignedThroughSessionKey<decltype(intent)>) {
      intent.session_key_signature = session_grant;
    }
    auto signed_by = recover_signer(intent, m);
    ASSERT_TRUE(signed_by.has_value()) << signed_by.error().message();
    EXPECT_EQ(signed_by->digest, digest);
    EXPECT_EQ(signed_by->signer, expected);
  };
  // Only the order and cancel order are signed through the session. Passing true for another kind
  // would recover the session address and fail the signer check.
  check(make_order(), true);
  check(make_cancel_order(), true);
  check(make_cancel_all(), false);
  check(make_withdraw(), false);
  check(make_withdraw_zol(), false);
  check(make_fund_withdraw(), false);
  check(make_profile_update(), false);
}

// The builders' default signatures fail recovery with InvalidRecoveryId. recover_signer and
// order_hash both report that same message.
TEST(IntentSigner, UnsignedIntentsRecoverNoSigner) {
  const std::string message = "Error with crypto tooling: InvalidRecoveryId";
  auto update = recover_signer(make_profile_update(), local_chain());
  ASSERT_FALSE(update.has_value());
  EXPECT_EQ(update.error().message(), message);
  auto hash = order_hash(make_order(), local_chain());
  ASSERT_FALSE(hash.has_value());
  EXPECT_EQ(hash.error().message(), message);
}

// order_type_number gives the wire number that the JSON writes as orderType. Post-only limit is 3,
// while its debug form shows it as Limit with post_only true, not as a separate variant.
TEST(OrderType, NumbersAndDebugForms) {
  struct Case {
    OrderType type;
    int number;
    std::string debug;
  };
  const Case cases[] = {
      {OrderType::kLimit, 0, "Limit { post_only: false }"},
      {OrderType::kMarket, 1, "Market"},
      {OrderType::kStopLimit, 2, "StopLimit"},
      {OrderType::kPostOnlyLimit, 3, "Limit { post_only: true }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.debug);
    // The reader rejects 4 as an unknown order type, so these four numbers are the whole accepted
    // range.
    EXPECT_EQ(order_type_number(c.type), c.number);
    EXPECT_EQ(debug_form(c.type), c.debug);
  }
}

// Each request is written as {"t": tag, "c": content}. With ordered_json the members keep the
// writer's order, so a plain string compare checks member order too. Amounts appear as decimal
// text, and only the session-key kinds have a sessionKeySignature member.
TEST(IntentJson, RequestEnvelopes) {
  const std::string nonce = "0x" + hex_encode(sample_nonce().bytes);
  // A default Signature is written as 130 zero hex digits, which is 65 zero bytes.
  const std::string zeros = "0x" + std::string(130, '0');
  const std::string currency = "0x" + hex_encode(token().bytes);
  OrderIntent order = make_order();
  // Only the order gets a session key signature, so this case shows it as text while cancel order
  // shows null.
  order.session_key_signature = signature(kSessionKeySignedByWallet);
  struct Case {
    std::string label;
    nlohmann::ordered_json json;
    std::string expected;
  };
  const Case cases[] = {
      {"order", to_json(order),
       R"({"t":"Order","c":{"symbol":"ETHP","strategy":"main","side":"Ask","orderType":3,)"
       R"("nonce":")" + nonce + R"(","amount":"1.5","price":"2000","stopPrice":"0",)"
       R"("sessionKeySignature":")" + std::string(kSessionKeySignedByWallet) +
           R"(","signature":")" + zeros + R"("}})"},
      {"cancel order", to_json(make_cancel_order()),
       R"({"t":"CancelOrder","c":{"symbol":"BTCFH",)"
       R"("orderHash":"0x0102030405060708090a0b0c0d0e0f10111213141516171819","nonce":")" +
           nonce + R"(","sessionKeySignature":null,"signature":")" + zeros + R"("}})"},
      {"cancel all", to_json(make_cancel_all()),
       R"({"t":"CancelAll","c":{"symbol":"ETHFM","strategy":"alt","nonce":")" + nonce +
           R"(","signature":")" + zeros + R"("}})"},
      {"withdraw", to_json(make_withdraw()),
       R"({"t":"Withdraw","c":{"strategyId":"main","currency":")" + currency +
           R"(","amount":"12.345678","nonce":")" + nonce + R"(","signature":")" + zeros +
           R"("}})"},
      {"withdraw zol", to_json(make_withdraw_zol()),
       R"({"t":"WithdrawZOL","c":{"amount":"7.000001","nonce":")" + nonce +
           R"(","signature":")" + zeros + R"("}})"},
      {"insurance fund withdraw", to_json(make_fund_withdraw()),
       R"({"t":"InsuranceFundWithdraw","c":{"currency":")" + currency +
           R"(","amount":"100","nonce":")" + nonce + R"(","signature":")" + zeros + R"("}})"},
      {"profile update", to_json(make_profile_update()),
       R"({"t":"ProfileUpdate","c":{"nonce":")" + nonce +
           R"(","payFeesInZol":true,"signature":")" + zeros + R"("}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.json.dump(), c.expected);
  }
  // orderType must be an unsigned JSON number, not a signed one or a string; the reader's fault
  // table rejects -1 for that reason.
  EXPECT_TRUE(to_json(order)["c"]["orderType"].is_number_unsigned());
}

// Debug forms list fields in declaration order and print amounts as UnscaledI128 with their
// decimal text. Optional signatures print as None or Some(...).
TEST(IntentDebugForm, FollowsTheFieldOrder) {
  const std::string nonce = "0x" + hex_encode(sample_nonce().bytes);
  const std::string zeros = "0x" + std::string(130, '0');
  EXPECT_EQ(record_debug_form(make_order()),
            "OrderIntent { symbol: ProductSymbol(\"ETHP\"), strategy: StrategyId(\"main\"), "
            "side: Ask, order_type: Limit { post_only: true }, nonce: Hash(" + nonce + "), "
            "amount: UnscaledI128(1.5), price: UnscaledI128(2000), stop_price: UnscaledI128(0), "
            "session_key_signature: None, signature: Signature(\"" + zeros + "\") }");
  EXPECT_EQ(record_debug_form(make_profile_update()),
            "ProfileUpdate { nonce: Hash(" + nonce + "), pay_fees_in_zol: true, "
            "signature: Signature(\"" + zeros + "\") }");
  CancelOrderIntent cancel = make_cancel_order();
  // A present but zero signature, set so that the Some(...) wrapping appears.
  cancel.session_key_signature = Signature{};
  EXPECT_EQ(record_debug_form(cancel),
            "CancelOrderIntent { symbol: ProductSymbol(\"BTCFH\"), order_hash: Bytes25([1, 2, 3, "
            "4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25]), "
            "nonce: Hash(" + nonce + "), session_key_signature: Some(Signature(\"" + zeros +
                "\")), signature: Signature(\"" + zeros + "\") }");
}

}  // namespace
}  // namespace zol::requests

/*
 * Checks tradable product keys from end to end. make_tradable_product_key builds a key from a
 * SpecsKey and optional quarter parameters, and refuses names too long for the 31-byte payload.
 * encode_key and decode_tradable_product_key turn a key into an H256 word and back, and
 * current_tradable_products lists the keys live at an instant. Hostile payload bytes must come
 * back as error results, while layouts that break the payload's invariants raise InternalError.
 * Debug, JSON and symbol forms, ordering, the debug log event and the CBOR bytes of the parameters
 * are pinned as exact strings and bytes.
 */
#include "specs/tradable_product.h"

#include <gtest/gtest.h>

#include <mutex>
#include <nlohmann/json.hpp>

#include "base/debug_format.h"
#include "base/internal_error.h"
#include "base/log.h"
#include "primitives/product_symbol.h"
#include "specs/detail/parameters_cbor.h"
#include "support/failing_allocator.h"
#include "support/test_values.h"
#include "specs_test_support.h"

namespace zol::specs {
namespace {

using testing::DebugSink;
using test_values::word_of;
using test_values::at;
using namespace std::chrono;

// The helpers below unwrap with value(), which throws on a refused key, so a helper given a bad
// name fails the test at once instead of going on with nothing.
SpecsKey specs(SpecsKind kind, std::string name) {
  return make_specs_key(kind, std::move(name)).value();
}

// The future's name keeps its "{}" placeholder; the quarter goes into the parameters, not into the
// name.
TradableProductKey future(std::string name, Quarter q) {
  return make_tradable_product_key(specs(SpecsKind::kQuarterlyExpiryFuture, std::move(name)),
                                   TradableProductParameters{q})
      .value();
}

TradableProductKey perpetual(std::string name) {
  return make_tradable_product_key(specs(SpecsKind::kSingleNamePerpetual, std::move(name)),
                                   std::nullopt)
      .value();
}

// The two words are fixed expectations checked in both directions, so any change to the layout
// fails here first. The March and December futures differ only in their quarter, and byte 15 of
// the December word holds 3.
TEST(TradableProductKey, WorkedKeys) {
  const H256 march = word_of({0x0c, 0x08, 0x04, 0x06, 0x45, 0x54, 0x48, 0x46, 0x7b, 0x7d, 0x05,
                              0xa2, 0x00, 0x00, 0x01, 0x00});
  const H256 perp = word_of({0x0c, 0x06, 0x00, 0x04, 0x45, 0x54, 0x48, 0x50, 0x01, 0xf6});
  EXPECT_EQ(encode_key(future("ETHF{}", Quarter::kMarch)), march);
  EXPECT_EQ(encode_key(perpetual("ETHP")), perp);
  EXPECT_EQ(decode_tradable_product_key(march).value(), future("ETHF{}", Quarter::kMarch));
  EXPECT_EQ(decode_tradable_product_key(perp).value(), perpetual("ETHP"));
  EXPECT_EQ(encode_key(future("ETHF{}", Quarter::kDecember)).bytes[15], 3);
}

// The payload writer's only allocations are its buffers: running out of
// memory is std::bad_alloc (MemoryError in Python), never an internal error,
// and the key written once memory is back is the same.
TEST(TradableProductKey, WriterRunsOutOfMemoryAsBadAlloc) {
  // The first encoding gives the expected word. for_each_allocation_failure then reruns the
  // encoding under injected allocation failures. A count above zero shows that the writer
  // allocates at all, and word must still end equal to the expected one.
  for (const TradableProductKey& key : {perpetual("ETHP"), future("ETHF{}", Quarter::kJune)}) {
    SCOPED_TRACE(debug_form(key));
    const H256 expected = encode_key(key);
    H256 word;
    const std::size_t failures =
        zol::testing::for_each_allocation_failure([&] { word = encode_key(key); }, [] {});
    EXPECT_GT(failures, 0u);
    EXPECT_EQ(word, expected);
  }
}

// The limits are exact. A 26-byte name fits without parameters and 27 does not; with parameters,
// 22 fits and 23 does not. The parameters therefore cost four bytes of the 31-byte payload.
TEST(TradableProductKey, KeysThatDoNotFitAreRefused) {
  struct Case {
    std::size_t name_bytes;
    bool with_parameters;
    bool fits;
  };
  const Case cases[] = {{26, false, true}, {27, false, false}, {28, false, false},
                        {22, true, true},  {23, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.name_bytes) + (c.with_parameters ? " with" : " without"));
    // name_bytes - 1 'E's plus "P" gives exactly name_bytes bytes, e.g. 26 is 25 Es and one P.
    const std::string name = std::string(c.name_bytes - 1, 'E') + "P";
    std::optional<TradableProductParameters> parameters;
    if (c.with_parameters) parameters = TradableProductParameters{Quarter::kJune};
    const Result<TradableProductKey> key =
        make_tradable_product_key(specs(SpecsKind::kIndexFundPerpetual, name), parameters);
    if (!c.fits) {
      ASSERT_FALSE(key.has_value());
      EXPECT_EQ(key.error().kind(), ErrorKind::kOther);
      EXPECT_EQ(key.error().message(),
                "Specs name " + name + " is too long for a tradable product key");
      continue;
    }
    ASSERT_TRUE(key.has_value());
    // A key that fits encodes to a full 31-byte payload whatever its name length, and it survives
    // a round trip through the word.
    const std::vector<std::uint8_t> payload = encode_tradable_product_key_payload(*key);
    EXPECT_EQ(payload.size(), 31u);
    EXPECT_EQ(decode_tradable_product_key(encode_key(*key)).value(), *key);
  }

  // 21 Es plus "F{}" is 24 bytes, over the 22 allowed with quarter parameters. 26 Es plus "P" is
  // 27, over the 26 allowed without. current_tradable_products must return the same refusal rather
  // than list them.
  const SpecsKey long_future = specs(SpecsKind::kQuarterlyExpiryFuture, std::string(21, 'E') + "F{}");
  const SpecsKey long_perpetual = specs(SpecsKind::kSingleNamePerpetual, std::string(26, 'E') + "P");
  for (const SpecsKey& k : {long_future, long_perpetual}) {
    SCOPED_TRACE(k.name);
    const auto listed = current_tradable_products(k, at(2025, 1, 15));
    ASSERT_FALSE(listed.has_value());
    EXPECT_EQ(listed.error().message(),
              "Specs name " + k.name + " is too long for a tradable product key");
  }
  // A record built without make_tradable_product_key is a broken invariant.
  EXPECT_THROW((void)encode_key(TradableProductKey{long_perpetual, std::nullopt}), InternalError);
}

// Renders a listing as space-separated product symbols. value() throws if the listing is refused,
// and an empty listing gives an empty string.
std::string listing(const SpecsKey& key, Instant t) {
  const Result<std::vector<TradableProductKey>> listed = current_tradable_products(key, t);
  std::string out;
  for (const TradableProductKey& k : listed.value()) {
    if (!out.empty()) out += ' ';
    out += primitives::product_symbol_text(product_symbol(k));
  }
  return out;
}

TEST(CurrentTradableProducts, ListingRule) {
  // H, M, U and Z are the March, June, September and December contracts. H leaves at the March
  // expiry instant, Z leaves at the December one, and September gives U.
  const SpecsKey eth_futures = specs(SpecsKind::kQuarterlyExpiryFuture, "ETHF{}");
  struct Case {
    std::string label;
    Instant t;
    std::string_view expected;
  };
  // Two contracts are listed, nearest expiry first. A third joins exactly seven days before the
  // nearest expiry instant, not one nanosecond sooner. At the expiry instant itself the expiring
  // contract drops. After the December expiry the list runs on to the next year's March and June.
  const Case cases[] = {
      {"mid quarter", at(2025, 1, 15), "ETHFH ETHFM"},
      {"7 days before the March expiry", at(2025, 3, 21, 8), "ETHFH ETHFM ETHFU"},
      {"one second earlier", at(2025, 3, 21, 7, 59, 59), "ETHFH ETHFM"},
      {"one nanosecond earlier", at(2025, 3, 21, 8) - nanoseconds(1), "ETHFH ETHFM"},
      {"the March expiry instant", at(2025, 3, 28, 8), "ETHFM ETHFU"},
      {"just before the March expiry", at(2025, 3, 28, 8) - nanoseconds(1), "ETHFH ETHFM ETHFU"},
      {"December window", at(2025, 12, 20), "ETHFZ ETHFH ETHFM"},
      {"7 days before the December expiry", at(2025, 12, 19, 8), "ETHFZ ETHFH ETHFM"},
      {"the December expiry instant", at(2025, 12, 26, 8), "ETHFH ETHFM"},
      {"the last second of the year", at(2025, 12, 31, 23, 59, 59), "ETHFH ETHFM"},
      {"new year", at(2026, 1, 1), "ETHFH ETHFM"},
      {"June window", at(2026, 6, 20, 8), "ETHFM ETHFU ETHFZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(listing(eth_futures, c.t), c.expected);
  }
  // Perpetuals list themselves at any instant, even one long before the futures cases. Gateway and
  // KYC specs list nothing.
  for (const Instant t : {at(2025, 1, 15), at(2025, 3, 28, 8), at(1999, 12, 31)}) {
    EXPECT_EQ(listing(specs(SpecsKind::kSingleNamePerpetual, "ETHP"), t), "ETHP");
    EXPECT_EQ(listing(specs(SpecsKind::kIndexFundPerpetual, "IDXP"), t), "IDXP");
    EXPECT_EQ(listing(specs(SpecsKind::kMarketGateway, "gateway.example"), t), "");
    EXPECT_EQ(listing(specs(SpecsKind::kKyc, "kyc"), t), "");
  }
}

;

TEST(CurrentTradableProducts, DebugEventAndForms) {
  // The sink is static, so the pointer given to install_sink stays valid. DebugSink::events is
  // shared state, so it is cleared first. The sink is removed right after the call, so that later
  // logging is not captured.
  static const log::LogSink sink{&DebugSink::enabled, &DebugSink::emit};
  DebugSink::events.clear();
  log::install_sink(&sink);
  const auto listed = current_tradable_products(specs(SpecsKind::kSingleNamePerpetual, "ETHP"),
                                                at(2025, 1, 1));
  log::install_sink(nullptr);
  ASSERT_TRUE(listed.has_value());
  // The single event holds the debug form of the listed vector.
  const std::vector<std::string> expected = {
      R"(Current tradable products: [TradableProductKey { specs: SpecsKey { kind: )"
      R"(SingleNamePerpetual, name: "ETHP" }, parameters: None }])"};
  EXPECT_EQ(DebugSink::events, expected);

  const TradableProductKey march = future("ETHF{}", Quarter::kMarch);
  EXPECT_EQ(debug_form(march),
            R"(TradableProductKey { specs: SpecsKey { kind: QuarterlyExpiryFuture, name: )"
            R"("ETHF{}" }, parameters: Some(QuarterlyExpiryFuture(March)) })");
  // The JSON form uses its own upper-case kind names and tags the parameters with "t" and "c",
  // while the debug form spells the enum names as written.
  EXPECT_EQ(to_json(march).dump(),
            R"({"specs":{"kind":"QUARTERLYEXPIRYFUTURE","name":"ETHF{}"},)"
            R"("parameters":{"t":"QuarterlyExpiryFuture","c":"March"}})");
  EXPECT_EQ(to_json(perpetual("ETHP")).dump(),
            R"({"specs":{"kind":"SINGLENAMEPERP","name":"ETHP"},"parameters":null})");
  // With equal specs, a key without parameters sorts before one with a quarter, and June sorts
  // before September.
  EXPECT_LT(perpetual("ETHP"),
            (TradableProductKey{specs(SpecsKind::kSingleNamePerpetual, "ETHP"),
                                TradableProductParameters{Quarter::kMarch}}));
  EXPECT_LT(future("ETHF{}", Quarter::kJune), future("ETHF{}", Quarter::kSeptember));
}

// "{}" becomes the quarter's letter. A lower-case name, or a future name without "{}", breaks the
// symbol's invariant and throws.
TEST(TradableProductKey, ProductSymbols) {
  EXPECT_EQ(primitives::product_symbol_text(product_symbol(future("BTCF{}", Quarter::kSeptember))),
            "BTCFU");
  EXPECT_EQ(primitives::product_symbol_text(product_symbol(perpetual("BTCP"))), "BTCP");
  // "{}" stands for nothing without parameters.
  EXPECT_EQ(primitives::product_symbol_text(product_symbol(perpetual("BTC{}P"))), "BTCP");
  EXPECT_THROW((void)product_symbol(perpetual("eth")), InternalError);
  EXPECT_THROW((void)product_symbol(future("ETHF", Quarter::kMarch)), InternalError);
}

// The decoder takes a fixed 31-byte array, so only the leading bytes are given and the rest stays
// zero.
std::array<std::uint8_t, 31> payload_of(std::initializer_list<std::uint8_t> head) {
  std::array<std::uint8_t, 31> payload{};
  std::copy(head.begin(), head.end(), payload.begin());
  return payload;
}

TEST(TradableProductKey, HostilePayloads) {
  // A valid specs part ("ETHP", 6 bytes) followed by the CBOR length and part.
  const auto with_cbor = [](std::initializer_list<std::uint8_t> cbor) {
    // Byte 7 holds the CBOR length and the CBOR bytes start at byte 8. The byte offsets in the
    // messages below count from the start of the CBOR part. For example, "quarter 4" fails at byte
    // 4, the fifth CBOR byte, where the quarter sits.
    std::array<std::uint8_t, 31> payload =
        payload_of({6, 0, 4, 'E', 'T', 'H', 'P', std::uint8_t(cbor.size())});
    std::copy(cbor.begin(), cbor.end(), payload.begin() + 8);
    return payload;
  };
  struct Case {
    std::string label;
    std::array<std::uint8_t, 31> payload;
    std::string message;
  };
  const std::string prefix = "Serialization or deserialization failed: CBOR ";
  // Each case breaks one rule the decoder checks. The value must be null or a definite map of two
  // entries, with keys in order and variant index 0. The quarter must be 0 to 3, heads must be in
  // shortest form, no bytes may trail, and lengths must stay within the input.
  const Case cases[] = {
      {"name length 29", payload_of({31 - 2, 0, 29}),
       "Given size greater than available storage [0, 29, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
       "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]"},
      {"empty CBOR part", with_cbor({}), prefix + "the input ends before an item at byte 0"},
      {"false", with_cbor({0xf4}), prefix + "expected null or a map of 2 entries at byte 0"},
      {"map of 1", with_cbor({0xa1, 0x00, 0x00}), prefix + "expected null or a map of 2 entries at byte 0"},
      {"indefinite map", with_cbor({0xbf, 0x00, 0x00, 0x01, 0x00, 0xff}),
       prefix + "expected null or a map of 2 entries at byte 0"},
      {"variant 1", with_cbor({0xa2, 0x00, 0x01, 0x01, 0x00}), prefix + "expected the variant index 0 at byte 2"},
      {"keys swapped", with_cbor({0xa2, 0x01, 0x00, 0x00, 0x00}), prefix + "expected the key 0 or \"t\" at byte 1"},
      {"quarter 4", with_cbor({0xa2, 0x00, 0x00, 0x01, 0x04}), prefix + "expected a quarter from 0 to 3 at byte 4"},
      {"negative quarter", with_cbor({0xa2, 0x00, 0x00, 0x01, 0x20}),
       prefix + "expected a quarter from 0 to 3 at byte 4"},
      {"long head", with_cbor({0xa2, 0x00, 0x00, 0x01, 0x18, 0x00}), prefix + "non-canonical encoding at byte 4"},
      {"long map head", with_cbor({0xb8, 0x02, 0x00, 0x00, 0x01, 0x00}), prefix + "non-canonical encoding at byte 0"},
      {"trailing byte", with_cbor({0xf6, 0xf6}), prefix + "1 bytes left after the value at byte 1"},
      {"cut map", with_cbor({0xa2, 0x00, 0x00, 0x01}), prefix + "the input ends before an item at byte 4"},
      {"huge text", with_cbor({0xa2, 0x7b, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}),
       prefix + "an item runs past the end of the input at byte 1"},
      {"huge map", with_cbor({0xbb, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}),
       prefix + "expected null or a map of 2 entries at byte 0"},
      {"reserved head", with_cbor({0x1c}), prefix + "malformed item at byte 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Result<TradableProductKey> r = decode_tradable_product_key_payload(c.payload);
    // debug_form(*r) only runs when the assertion fails, that is when a hostile payload decoded,
    // and it then shows the key that was produced.
    ASSERT_FALSE(r.has_value()) << debug_form(*r);
    EXPECT_EQ(r.error().message(), c.message);
  }

  // Length bytes pointing outside the payload, or below what the specs part
  // announces, and unknown kind codes are broken invariants.
  const std::array<std::uint8_t, 31> broken[] = {
      payload_of({0}),
      payload_of({1, 0}),
      payload_of({30, 0, 0}),
      payload_of({31}),
      payload_of({255}),
      payload_of({3, 0, 4, 'E', 'T'}),              // name longer than L allows
      payload_of({6, 5, 4, 'E', 'T', 'H', 'P', 1, 0xf6}),  // kind code 5
      payload_of({6, 0, 4, 'E', 'T', 'H', 'P', 24}),       // CBOR part past byte 31
  };
  for (const auto& payload : broken) {
    // These throw instead of returning an error; debug_byte_list names the payload that did not
    // throw.
    EXPECT_THROW((void)decode_tradable_product_key_payload(payload), InternalError)
        << debug_byte_list(payload);
  }
  // Bytes after the CBOR part are not examined.
  std::array<std::uint8_t, 31> tail = with_cbor({0xf6});
  // Byte 30 is the last payload byte, well past the one-byte CBOR null at byte 8.
  tail[30] = 0xEE;
  EXPECT_EQ(decode_tradable_product_key_payload(tail).value(), perpetual("ETHP"));
}

TEST(ParametersCbor, NamedFormAndRoundTrips) {
  for (Quarter q : {Quarter::kMarch, Quarter::kJune, Quarter::kSeptember, Quarter::kDecember}) {
    // The encoder writes the packed form: a two-entry map with integer keys 0 and 1, where key 1
    // holds the quarter's number. The decoder also accepts the named form, with text keys "t" and
    // "c" holding the variant name and the quarter's text.
    const std::vector<std::uint8_t> packed = detail::encode_parameters_cbor(q);
    EXPECT_EQ(packed, (std::vector<std::uint8_t>{0xa2, 0, 0, 1, std::uint8_t(q)}));
    EXPECT_EQ(detail::decode_parameters_cbor(packed).value(), q);

    std::vector<std::uint8_t> named = {0xa2, 0x61, 't', 0x75};
    for (char c : std::string_view("QuarterlyExpiryFuture")) named.push_back(std::uint8_t(c));
    // 0x60 plus the length is the CBOR head of a text string, and this form only holds for texts
    // under 24 bytes. The 0x75 above is the same head for the 21-byte variant name.
    named.insert(named.end(), {0x61, 'c', std::uint8_t(0x60 + quarter_text(q).size())});
    for (char c : quarter_text(q)) named.push_back(std::uint8_t(c));
    EXPECT_EQ(detail::decode_parameters_cbor(named).value(), q);
  }
  EXPECT_EQ(detail::encode_parameters_cbor(std::nullopt), std::vector<std::uint8_t>{0xf6});
  EXPECT_EQ(detail::decode_parameters_cbor(std::vector<std::uint8_t>{0xf6}).value(), std::nullopt);

  // The variant text starts at byte 3, right after the map head and the two-byte "t" key.
  const std::vector<std::uint8_t> wrong_variant = {0xa2, 0x61, 't', 0x61, 'X', 0x61, 'c', 0x65,
                                                   'M', 'a', 'r', 'c', 'h'};
  EXPECT_EQ(detail::decode_parameters_cbor(wrong_variant).error().message(),
            "Serialization or deserialization failed: CBOR expected the variant name at byte 3");
  std::vector<std::uint8_t> lower_case = {0xa2, 0x61, 't', 0x75};
  for (char c : std::string_view("QuarterlyExpiryFuture")) lower_case.push_back(std::uint8_t(c));
  lower_case.insert(lower_case.end(), {0x61, 'c', 0x65, 'm', 'a', 'r', 'c', 'h'});
  // Byte 27 is the head of the quarter text. The map head, the "t" key, the variant head and its
  // 21 bytes take bytes 0 to 24, and the "c" key takes bytes 25 and 26. Quarter names are matched
  // with case.
  EXPECT_EQ(detail::decode_parameters_cbor(lower_case).error().message(),
            "Serialization or deserialization failed: CBOR expected a quarter name at byte 27");
}

}  // namespace
}  // namespace zol::specs

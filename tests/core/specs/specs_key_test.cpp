/*
 * Checks the binary SpecsKey encoding, the SpecsKind text and code tables, and the ordering, debug
 * form and JSON of keys. An encoded key is a fixed word: a leading specs-key tag byte, a chain
 * discriminant byte, the kind's key code, the name length, then the name bytes. Decoding checks
 * each header byte in turn. An unknown first byte or chain byte is returned as an error, but an
 * unknown kind code or an inconsistent payload throws InternalError.
 */
#include "specs/specs_key.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/internal_error.h"
#include "support/test_values.h"

namespace zol::specs {
namespace {

using test_values::word_of;

// Unwraps make_specs_key, so only names of 28 bytes or fewer may be passed.
SpecsKey key(SpecsKind kind, std::string name) { return make_specs_key(kind, std::move(name)).value(); }

TEST(SpecsKey, WorkedKeys) {
  // Third byte is the kind's key code and fourth the name length; compare the gateway row, kind 1
  // and length 2 for "gw".
  EXPECT_EQ(encode_key(key(SpecsKind::kSingleNamePerpetual, "ETHP")),
            word_of({0x09, 0x00, 0x00, 0x04, 0x45, 0x54, 0x48, 0x50}));
  EXPECT_EQ(encode_key(key(SpecsKind::kQuarterlyExpiryFuture, "ETHF{}")),
            word_of({0x09, 0x00, 0x04, 0x06, 0x45, 0x54, 0x48, 0x46, 0x7b, 0x7d}));
  EXPECT_EQ(encode_key(key(SpecsKind::kMarketGateway, "gw")), word_of({9, 0, 1, 2, 'g', 'w'}));
  EXPECT_EQ(encode_key(key(SpecsKind::kKyc, "")), word_of({9, 0, 3, 0}));
  EXPECT_EQ(encode_key(key(SpecsKind::kIndexFundPerpetual, "I")), word_of({9, 0, 2, 1, 'I'}));
}

TEST(SpecsKey, RoundTripsUpTo28Bytes) {
  for (const SpecsKey& k : {key(SpecsKind::kSingleNamePerpetual, ""),
                            key(SpecsKind::kKyc, std::string(28, 'n')),
                            key(SpecsKind::kMarketGateway, "h\xC3\xA9te.example"),
                            key(SpecsKind::kQuarterlyExpiryFuture, "BTCF{}")}) {
    SCOPED_TRACE(debug_form(k));
    EXPECT_EQ(decode_specs_key(encode_key(k)).value(), k);
  }
  // One byte over the 28-byte limit is rejected when the key is built, not only when it is
  // decoded.
  const Result<SpecsKey> too_long = make_specs_key(SpecsKind::kKyc, std::string(29, 'n'));
  ASSERT_FALSE(too_long.has_value());
  EXPECT_EQ(too_long.error().kind(), ErrorKind::kOther);
  EXPECT_EQ(too_long.error().message(), "Specs name too long " + std::string(29, 'n'));
}

TEST(SpecsKey, Decoding) {
  // Invalid UTF-8 in a stored name reads as U+FFFD; bytes after the name are
  // not looked at.
  const SpecsKey lossy = decode_specs_key(word_of({9, 0, 0, 3, 'A', 0xFF, 'P', 7, 7})).value();
  EXPECT_EQ(lossy.name, "A\xEF\xBF\xBDP");

  struct Case {
    std::string label;
    H256 word;
    std::string message;
  };
  // The error message echoes the payload from the kind byte on: kind 0, length 29, then the 28
  // fill bytes. Only 28 name bytes fit after the four header bytes.
  std::string thirty = "[0, 29";
  for (int i = 0; i < 28; ++i) thirty += ", 69";
  thirty += "]";
  // Declares a 29-byte name but fills only the bytes that exist.
  H256 long_name = word_of({9, 0, 0, 29});
  std::fill(long_name.bytes.begin() + 4, long_name.bytes.end(), 69);
  const Case cases[] = {
      {"kind", word_of({12}), "Expected a specs key, got 12"},
      {"chain", word_of({9, 1}), "Expected the Ethereum chain discriminant, got 1"},
      {"name length 29", long_name, "Given size greater than available storage " + thirty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Result<SpecsKey> r = decode_specs_key(c.word);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind(), ErrorKind::kOther);
    EXPECT_EQ(r.error().message(), c.message);
  }
  // Kind code 5 matches no kind, and unlike a bad first byte this throws instead of returning an
  // error.
  EXPECT_THROW((void)decode_specs_key(word_of({9, 0, 5})), InternalError);
  const std::array<std::uint8_t, 4> short_payload{0, 5, 'A', 'B'};
  // Declares a 5-byte name with only 2 bytes present.
  EXPECT_THROW((void)decode_specs_key_payload(short_payload), InternalError);
}

TEST(SpecsKind, TextsCodesAndLifecycle) {
  struct Case {
    std::string_view text;
    SpecsKind kind;
    std::string_view name;
    std::uint8_t key_code;
    std::optional<bool> lifecycle;
  };
  // Lifecycle is false for the perpetuals, true for the future, and absent for gateway and KYC.
  const Case cases[] = {
      {"SINGLENAMEPERP", SpecsKind::kSingleNamePerpetual, "SingleNamePerpetual", 0, false},
      {"INDEXFUNDPERP", SpecsKind::kIndexFundPerpetual, "IndexFundPerpetual", 2, false},
      {"QUARTERLYEXPIRYFUTURE", SpecsKind::kQuarterlyExpiryFuture, "QuarterlyExpiryFuture", 4, true},
      {"GATEWAY", SpecsKind::kMarketGateway, "MarketGateway", 1, std::nullopt},
      {"KYC", SpecsKind::kKyc, "KYC", 3, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_specs_kind(c.text).value(), c.kind);
    EXPECT_EQ(specs_kind_text(c.kind), c.text);
    EXPECT_EQ(specs_kind_name(c.kind), c.name);
    EXPECT_EQ(specs_kind_key_code(c.kind), c.key_code);
    EXPECT_EQ(has_lifecycle(c.kind), c.lifecycle);
  }
  // Parsing is exact: no case folding and no trimming of spaces.
  for (std::string_view text : {"Gateway", "kyc", "", "SINGLENAMEPERP "}) {
    SCOPED_TRACE(text);
    const Result<SpecsKind> r = parse_specs_kind(text);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(),
              "Error parsing string into struct: Unable to parse " + std::string(text) + " as SpecsKind");
  }
}

TEST(SpecsKey, OrderDebugFormAndJson) {
  // Kind first, although the index fund's key code is the larger one.
  EXPECT_LT(key(SpecsKind::kSingleNamePerpetual, "Z"), key(SpecsKind::kIndexFundPerpetual, "A"));
  // When one name is a prefix of the other, the shorter name sorts first.
  EXPECT_LT(key(SpecsKind::kKyc, "ab"), key(SpecsKind::kKyc, "abc"));
  EXPECT_LT(key(SpecsKind::kKyc, "a\x7F"), key(SpecsKind::kKyc, "a\x80"));  // bytes unsigned
  const SpecsKey perp = key(SpecsKind::kSingleNamePerpetual, "ETHP");
  EXPECT_EQ(debug_form(perp), R"(SpecsKey { kind: SingleNamePerpetual, name: "ETHP" })");
  // JSON uses the upper-case kind text, while the debug form uses the kind's type name.
  EXPECT_EQ(to_json(perp).dump(), R"({"kind":"SINGLENAMEPERP","name":"ETHP"})");
}

}  // namespace
}  // namespace zol::specs

/*
 * Tests how decimal amounts move into and out of integer token units, and the UnscaledI128
 * recorded form: six fraction digits cut toward zero, trailing zeros removed, positives capped,
 * plus its unsigned scaled integer form and a 32-byte word that carries a separate sign byte.
 */
#include "decimal/recorded.h"

#include <gtest/gtest.h>

#include "base/internal_error.h"
#include "decimal/grains.h"
#include "decimal_test_util.h"

namespace zol::decimal {
namespace {

using testing::dec;
using testing::shown;

// 10^18, the number of kZol grains in one unit, as the cases show.
constexpr u128 kTen18 = u128(1000000000000000000u);

TEST(Grains, MultiplyThenTruncate) {
  struct Case {
    std::string_view input;
    Grain grain;
    u128 grains;
  };
  // Grains are the value times 10^6 for kUsdc or 10^18 for kZol, cut toward zero: 1.0000009 gives
  // 1000000. 79228162514264337593543.950335 times 10^6 is exactly kMaxMantissa, the largest count
  // that can be reached.
  const Case cases[] = {
      {"1.0000009", Grain::kUsdc, 1000000},
      {"0.0000001", Grain::kUsdc, 0},
      {"0", Grain::kUsdc, 0},
      {"1", Grain::kZol, kTen18},
      {"1.5", Grain::kZol, 15 * kTen18 / 10},
      {"79228162514264337593543.950335", Grain::kUsdc, kMaxMantissa},
      {"0.0000000000000000000000000001", Grain::kZol, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const DecimalResult<u128> r = to_grains(dec(c.input), c.grain);
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(*r == c.grains);
  }
}

TEST(Grains, NegativeValuesIncludingSignedZeroFail) {
  // Any negative sign fails, even on zero, with the cast-to-u128 message.
  for (std::string_view text : {"-0.1", "-0", "-0.0000001"}) {
    SCOPED_TRACE(text);
    const DecimalResult<u128> r = to_grains(dec(text), Grain::kUsdc);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "Couldn't cast to u128 because overflow");
  }
}

TEST(Grains, ProductBeyondTheTypeIsAnInternalFailure) {
  // kMaxText times 10^6 overflows the decimal product, which throws InternalError instead of
  // returning an error result.
  try {
    (void)to_grains(dec(testing::kMaxText), Grain::kUsdc);
    FAIL() << "no throw";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "Multiplication overflowed");
  }
  EXPECT_THROW((void)to_grains(dec("-79228162514264337593543950335"), Grain::kZol), InternalError);
}

TEST(Grains, FromGrainsKeepsTheTokenScale) {
  EXPECT_EQ(to_string(*from_grains(1500000, Grain::kUsdc)), "1.500000");
  EXPECT_EQ(to_string(*from_grains(kTen18, Grain::kZol)), "1.000000000000000000");
  EXPECT_EQ(to_string(*from_grains(kMaxMantissa, Grain::kUsdc)), "79228162514264337593543.950335");
  // 2^127 grains give an error result with a range message, while 2^96 zol grains throw
  // InternalError.
  const Result<Decimal> too_big = from_grains(u128(1) << 127, Grain::kUsdc);
  ASSERT_FALSE(too_big.has_value());
  EXPECT_EQ(too_big.error().message(), "out of range integral type conversion attempted");
  EXPECT_THROW((void)from_grains(u128(1) << 96, Grain::kZol), InternalError);
}

TEST(Recorded, TruncatesNormalizesAndCaps) {
  struct Case {
    std::string_view input;
    std::string_view recorded;
  };
  // Recording keeps six fraction digits, cut toward zero, drops trailing zeros and turns a
  // negative zero into 0. Positive values cap at kMaxMantissa / 10^6 =
  // 79228162514264337593543.950335, while -10^23 is recorded unchanged.
  const Case cases[] = {
      {"1.23456789", "1.234567"},
      {"-1.2345678", "-1.234567"},
      {"2.500000", "2.5"},
      {"5.000", "5"},
      {"0.0000001", "0"},
      {"-0.0000001", "0"},
      {"-0.00", "0"},
      {"123456.1234567", "123456.123456"},
      {"100000000000000000000000", "79228162514264337593543.950335"},
      {"79228162514264337593543.9503359", "79228162514264337593543.950335"},
      {"-100000000000000000000000", "-100000000000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const UnscaledI128 once = UnscaledI128::record(dec(c.input));
    EXPECT_EQ(to_string(once), c.recorded);
    // Recording an already recorded value gives the same representation, scale included.
    EXPECT_TRUE(same_representation(UnscaledI128::record(once.value()).value(), once.value()));
  }
  EXPECT_EQ(debug_form(UnscaledI128::record(dec("0.10"))), "UnscaledI128(0.1)");
  EXPECT_EQ(debug_form(UnscaledI128{}), "UnscaledI128(0)");
}

TEST(Recorded, UnsignedScaledForm) {
  // The scaled form is the recorded value times 10^6: 1.5 gives 1500000, and the capped value
  // gives kMaxMantissa.
  EXPECT_TRUE(to_unsigned_scaled(UnscaledI128::record(dec("1.5"))) == 1500000);
  EXPECT_TRUE(to_unsigned_scaled(UnscaledI128::record(dec("0.000001"))) == 1);
  EXPECT_TRUE(to_unsigned_scaled(UnscaledI128{}) == 0);
  EXPECT_TRUE(to_unsigned_scaled(UnscaledI128::record(dec("100000000000000000000000"))) ==
              kMaxMantissa);
  try {
    (void)to_unsigned_scaled(UnscaledI128::record(dec("-1.5")));
    FAIL() << "no throw";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "Negatives don't scale into unsigned: -1.5");
  }
  EXPECT_EQ(to_string(from_unsigned_scaled(2500000)), "2.5");
  // One above kMaxMantissa comes back as the capped value.
  EXPECT_EQ(to_string(from_unsigned_scaled(kMaxMantissa + 1)), "79228162514264337593543.950335");
}

AbiWord word_of(bool negative, u128 magnitude) {
  // Builds the word directly from a sign and a magnitude, bypassing UnscaledI128, so the decoder
  // can be given magnitudes a recorded value never has.
  return to_abi_word(I128{magnitude, negative});
}

TEST(Recorded, I128WordForm) {
  struct Case {
    std::string_view amount;
    bool negative;
    u128 magnitude;
  };
  const Case cases[] = {
      {"-1.5", true, 1500000},
      {"0.000001", false, 1},
      {"-0.000001", true, 1},
      {"2.5", false, 2500000},
      {"0", false, 0},
      {"-100000000000000000000000", true, kMaxMantissa},
  };
  // The magnitude counts millionths. The sign sits in byte 15, set to 1 only when negative, and
  // bytes 0..14 stay zero.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    const UnscaledI128 amount = UnscaledI128::record(dec(c.amount));
    const I128 i = to_i128(amount);
    EXPECT_EQ(i.negative, c.negative);
    EXPECT_TRUE(i.magnitude == c.magnitude);
    const AbiWord word = to_abi_word(i);
    EXPECT_EQ(word[15], c.negative ? 1 : 0);
    for (int b = 0; b < 15; ++b) EXPECT_EQ(word[std::size_t(b)], 0);
    // The round trip is checked only for non-negative amounts whose magnitude fits kMaxMantissa.
    if (c.magnitude <= kMaxMantissa && c.amount[0] != '-') {
      EXPECT_EQ(amount_from_abi_word(word), amount);
    }
  }
  AbiWord w = word_of(true, 1);
  // A magnitude of 1 sets byte 31, so the magnitude is stored big-endian and ends at the last
  // byte.
  EXPECT_EQ(w[31], 1);
  EXPECT_EQ(to_string(amount_from_abi_word(w)), "-0.000001");
  // Only byte 15 == 1 means negative; bytes 0..14 are ignored.
  w[15] = 2;
  w[0] = 0xFF;
  EXPECT_EQ(to_string(amount_from_abi_word(w)), "0.000001");
  // A negative sign on a zero magnitude decodes as plain 0.
  EXPECT_EQ(to_string(amount_from_abi_word(word_of(true, 0))), "0");
  // A magnitude of 2^128 - 1 decodes to the capped value.
  EXPECT_EQ(to_string(amount_from_abi_word(word_of(false, ~u128(0)))),
            "79228162514264337593543.950335");
}

}  // namespace
}  // namespace zol::decimal

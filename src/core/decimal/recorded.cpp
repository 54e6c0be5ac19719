/*
 * Implements recorded amounts. Every UnscaledI128 is built through record, which clamps to the
 * recorded maximum, truncates to six places and normalizes. The scaled conversions multiply the
 * decimal by 10^6 into a u128, or read a u128 back at scale 6. The ABI word codec packs an I128 as
 * a sign byte and a 16-byte big-endian magnitude, and decodes it through from_unsigned_scaled and
 * record.
 */
#include "decimal/recorded.h"

#include <string_view>

#include "base/internal_error.h"
#include "base/log.h"
#include "decimal/format.h"
#include "decimal/truncate.h"

namespace zol::decimal {
namespace {

// u128_text formats into `buf` (40 bytes) only when the text will be used.
std::string_view u128_text(u128 v, char* buf) { return {buf, format_u128(v, buf)}; }

}  // namespace

UnscaledI128 UnscaledI128::record(Decimal d) {
  // Only the upper bound is clamped; negative values of any size pass through unchanged.
  if (compare(d, kRecordedMax) > 0) {
    if (log::enabled(log::Level::kTrace)) {
      log::trace(to_string(d), " would cause overflow when scaling and then unscaling");
    }
    d = kRecordedMax;
  }
  // Example: 1.23456789 truncates to 1.234567 at scale 6; 2.500000 then normalizes to 2.5.
  return UnscaledI128(normalize(quantize(d, kRecordedScale)));
}

u128 to_unsigned_scaled(UnscaledI128 amount) {
  const Decimal d = amount.value();
  if (d.is_zero()) return 0;
  if (d.negative()) {
    internal_failure("Negatives don't scale into unsigned: " + to_string(d));
  }
  if (log::enabled(log::Level::kTrace)) {
    char buf[40];
    log::trace("Converted to unscale: ", u128_text(d.mantissa(), buf));
  }
  // A recorded amount never has more places than the recorded scale; the
  // check also keeps the power-of-ten index provably in range.
  if (d.scale() > kRecordedScale) internal_failure("Recorded amount over scale: " + to_string(d));
  // Example: 2.5 is 25 at scale 1, giving 25 * 10^5 = 2500000.
  return d.mantissa() * detail::pow10(kRecordedScale - d.scale());
}

UnscaledI128 from_unsigned_scaled(u128 n) {
  if (log::enabled(log::Level::kTrace)) {
    char buf[40];
    log::trace("Unscaling ", u128_text(n, buf), " with scale ", kRecordedScale);
  }
  // An n above 2^96 - 1 cannot be a mantissa, so the amount is clamped to the recorded maximum.
  if (n > kMaxMantissa) return UnscaledI128::record(kRecordedMax);
  return UnscaledI128::record(Decimal::from_parts_unchecked(n, kRecordedScale, false));
}

I128 to_i128(UnscaledI128 amount) {
  const UnscaledI128 again = UnscaledI128::record(amount.value());
  // The absolute value keeps to_unsigned_scaled from throwing on negatives, and the sign is
  // carried separately.
  return I128{to_unsigned_scaled(UnscaledI128::record(abs(again.value()))),
              again.value().negative()};
}

AbiWord to_abi_word(I128 value) {
  AbiWord word{};
  word[15] = value.negative ? 1 : 0;
  // Byte 31 receives the lowest magnitude byte and byte 16 the highest, so the magnitude is
  // big-endian.
  for (int i = 0; i < 16; ++i) word[std::size_t(31 - i)] = std::uint8_t(value.magnitude >> (8 * i));
  return word;
}

UnscaledI128 amount_from_abi_word(const AbiWord& word) {
  u128 magnitude = 0;
  // Bytes 16..31 are folded in from the most significant end, so this reverses the layout written
  // by to_abi_word.
  for (std::size_t i = 16; i < 32; ++i) magnitude = (magnitude << 8) | word[i];
  const Decimal value = from_unsigned_scaled(magnitude).value();
  return UnscaledI128::record(value.with_sign(word[15] == 1));
}

std::string to_string(UnscaledI128 amount) { return to_string(amount.value()); }

std::string debug_form(UnscaledI128 amount) {
  return "UnscaledI128(" + to_string(amount.value()) + ")";
}

}  // namespace zol::decimal

/*
 * Reads decimal text into Decimal values. parse_plain makes one pass over the characters. It first
 * gathers digits in a 64-bit counter for up to 19 significant digits and then in a 128-bit
 * mantissa. Digits that would exceed the mantissa or 28 places are dropped, and the first dropped
 * digit decides half-up rounding. parse_scientific splits at the first e or E, parses the base
 * with parse_plain and moves its scale by the exponent that parse_exponent reads. parse_decimal
 * tries plain text, then scientific text, and turns every failure into kInvalidValue.
 */
#include "decimal/parse.h"

#include <cstdint>

namespace zol::decimal {
namespace {

constexpr bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// parse_exponent reads an unsigned 32-bit decimal integer (digits only).
bool parse_exponent(std::string_view text, std::uint32_t* out) {
  if (text.empty()) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    if (!is_decimal_digit(c)) return false;
    v = v * 10 + std::uint64_t(c - '0');
    // Stopping as soon as v passes UINT32_MAX keeps the 64-bit accumulator from overflowing on a
    // long run of digits.
    if (v > UINT32_MAX) return false;
  }
  *out = static_cast<std::uint32_t>(v);
  return true;
}

}  // namespace

DecimalResult<Decimal> parse_plain(std::string_view text) {
  if (text.empty()) return fail(DecimalErrorKind::kEmpty);
  std::size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
  }
  // The mantissa fits 64 bits for the first 19 digits; the slow u128 step
  // only runs for longer texts.
  std::uint64_t small = 0;
  unsigned small_digits = 0;
  u128 data = 0;
  bool wide = false;
  std::uint32_t scale = 0;
  bool point = false, has_digit = false, dropping = false;
  int round_digit = -1;  // first dropped digit, once digits are being dropped
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (is_decimal_digit(c)) {
      const unsigned d = unsigned(c - '0');
      has_digit = true;
      if (dropping) {
        // Only the first dropped digit decides the rounding; later digits are still read so that
        // the characters after them are checked.
        if (round_digit < 0) round_digit = int(d);
        continue;
      }
      // With 28 fractional digits already kept, no further place fits, so this digit and every
      // later one are dropped.
      if (point && scale == kMaxScale) {
        dropping = true;
        round_digit = int(d);
        continue;
      }
      if (!wide) {
        if (small_digits < 19) {
          small = small * 10 + d;
          // Leading zeros leave small at 0 and are not counted, so 0.000001 stays on the 64-bit
          // path even though its scale still grows.
          if (small != 0) ++small_digits;
          if (point) ++scale;
          continue;
        }
        // On the 20th significant digit the mantissa moves to u128; data takes the 19 digits so
        // far and this digit is added below.
        wide = true;
        data = small;
      }
      const u128 next = data * 10 + d;
      if (next > kMaxMantissa) {
        // Integer digits cannot be rounded away without changing the magnitude, but fractional
        // digits can be dropped.
        if (!point) return fail(DecimalErrorKind::kOverflowDigits);
        dropping = true;
        round_digit = int(d);
        continue;
      }
      data = next;
      if (point) ++scale;
    } else if (c == '.') {
      if (point) return fail(DecimalErrorKind::kTwoPoints);
      point = true;
    } else if (c == '_') {
      // After the first digit an underscore is skipped anywhere, including right after the point
      // or at the end.
      if (!has_digit) return fail(DecimalErrorKind::kLeadingSeparator);
    } else {
      return fail(DecimalErrorKind::kUnknownCharacter);
    }
  }
  if (!has_digit) return fail(DecimalErrorKind::kNoDigits);
  if (!wide) data = small;
  if (round_digit >= 5) {
    ++data;
    if (data > kMaxMantissa) {
      if (scale == 0) return fail(DecimalErrorKind::kOverflowAfterRounding);
      // Example: a mantissa of 2^96 - 1 at scale 1 rounds up to 2^96, so it becomes (2^96 + 5) /
      // 10 at scale 0.
      data = (data + 5) / 10;  // one digit fewer, rounding half up again
      --scale;
    }
  }
  return Decimal::from_parts_unchecked(data, scale, negative);
}

DecimalResult<Decimal> parse_scientific(std::string_view text) {
  // Only the first e or E splits the text, so "1e5e3" gives the exponent "5e3", which
  // parse_exponent rejects.
  const std::size_t e = text.find_first_of("eE");
  if (e == std::string_view::npos) return fail(DecimalErrorKind::kBadExponent);
  const DecimalResult<Decimal> base = parse_plain(text.substr(0, e));
  if (!base) return base;
  std::string_view exponent = text.substr(e + 1);
  const std::uint32_t scale = base->scale();
  std::uint32_t k = 0;
  if (!exponent.empty() && exponent[0] == '-') {
    if (!parse_exponent(exponent.substr(1), &k)) return fail(DecimalErrorKind::kBadExponent);
    // k is tested on its own first, so scale + k is only formed when it cannot wrap in 32 bits.
    if (k > kMaxScale || scale + k > kMaxScale) return fail(DecimalErrorKind::kExponentRange);
    return Decimal::from_parts_unchecked(base->mantissa(), scale + k, base->negative());
  }
  if (!exponent.empty() && exponent[0] == '+') exponent.remove_prefix(1);
  if (!parse_exponent(exponent, &k)) return fail(DecimalErrorKind::kBadExponent);
  // A positive exponent up to the scale only lowers the scale: 1.2345e2 is 12345 at scale 2, that
  // is 123.45.
  if (k <= scale) {
    return Decimal::from_parts_unchecked(base->mantissa(), scale - k, base->negative());
  }
  if (k > kMaxScale) return fail(DecimalErrorKind::kExponentRange);
  const unsigned shift = k - scale;
  // shift is at most 28 here, and kMaxBeforeShift[shift] is the largest mantissa whose product
  // with 10^shift still fits.
  if (base->mantissa() > detail::kMaxBeforeShift[shift]) {
    return fail(DecimalErrorKind::kExponentRange);
  }
  // Example: 1.5e3 is 15 at scale 1, so shift is 2, giving 1500 at scale 0.
  return normalize(Decimal::from_parts_unchecked(base->mantissa() * detail::pow10(shift), 0,
                                                 base->negative()));
}

DecimalResult<Decimal> parse_decimal(std::string_view text) {
  // Any text containing e or E fails plain parsing with kUnknownCharacter and falls through to the
  // scientific reader.
  if (DecimalResult<Decimal> plain = parse_plain(text)) return plain;
  if (DecimalResult<Decimal> scientific = parse_scientific(text)) return scientific;
  return fail(DecimalErrorKind::kInvalidValue);
}

}  // namespace zol::decimal

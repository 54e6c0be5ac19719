/*
 * Raises decimals to decimal powers. power settles the trivial cases first. It then sends integral
 * exponents to power_unsigned, which squares and multiplies with exact decimal multiplication, and
 * non-integral ones to power_fractional. power_fractional converts both operands to long double
 * through their text and evaluates exp(y * ln|x|). A negative integral exponent is handled by
 * dividing one by the positive power.
 */
#include "decimal/power.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "decimal/arithmetic.h"
#include "decimal/float_convert.h"
#include "decimal/format.h"

namespace zol::decimal {
namespace {

DecimalResult<Decimal> power_unsigned(Decimal x, std::uint32_t n) {
  Decimal product = kOne;
  Decimal base = x;
  // first skips squaring on the first pass so base starts as x. For n = 5 (binary 101), product
  // becomes x, base is squared twice to x^4, and product becomes x^5.
  for (std::uint32_t rest = n, first = 1; rest != 0; rest >>= 1, first = 0) {
    if (!first) {
      const DecimalResult<Decimal> squared = mul(base, base);
      if (!squared) return squared;
      base = *squared;
    }
    if (rest & 1) {
      const DecimalResult<Decimal> next = mul(product, base);
      if (!next) return next;
      product = *next;
    }
  }
  return normalize(product);
}

long double to_long_double(Decimal d) {
  char buf[48];
  std::size_t n = format_u128(d.mantissa(), buf);
  buf[n++] = 'e';
  buf[n++] = '-';
  // The text is at most 29 mantissa digits plus "e-" plus at most two scale digits, well inside
  // the 44 bytes given to to_chars.
  n += std::size_t(std::to_chars(buf + n, buf + 44, d.scale()).ptr - (buf + n));
  buf[n] = '\0';
  const long double v = std::strtold(buf, nullptr);
  return d.negative() ? -v : v;
}

// power_fractional computes |x| ** y through logarithms; its last digits are
// those of the extended-precision library functions.
DecimalResult<Decimal> power_fractional(Decimal x, Decimal y) {
  const long double r = std::exp(to_long_double(y) * std::log(to_long_double(abs(x))));
  // A result of 2^96 or more cannot be held in a 96-bit mantissa, so it fails here before
  // conversion.
  if (!std::isfinite(r) || r >= 0x1p96L) return fail(DecimalErrorKind::kMath);
  const DecimalResult<Decimal> out = from_double(static_cast<double>(r));
  if (!out) return fail(DecimalErrorKind::kMath);
  return out->with_sign(x.negative());
}

}  // namespace

DecimalResult<Decimal> power(Decimal x, Decimal y) {
  if (y.is_zero()) return kOne;
  if (x.is_zero()) return kZero;
  if (x == kOne) return kOne;
  if (y == kOne) return x;
  const Decimal e = normalize(y);
  if (e.scale() != 0) return power_fractional(x, e);
  if (e.mantissa() > UINT32_MAX) return fail(DecimalErrorKind::kMath);
  const DecimalResult<Decimal> p = power_unsigned(x, static_cast<std::uint32_t>(e.mantissa()));
  if (!p || !e.negative()) return p;
  return div(kOne, *p);
}

}  // namespace zol::decimal

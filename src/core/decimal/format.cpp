/*
 * Renders decimals as plain text. format_u128 produces the mantissa's base-10 digits, format_to
 * places the point scale digits from the right, and to_string and repr_text wrap that in strings.
 */
#include "decimal/format.h"

#include <charconv>
#include <cstring>

namespace zol::decimal {

std::size_t format_u128(u128 v, char* out) {
  if ((v >> 64) == 0) {
    return std::size_t(std::to_chars(out, out + 39, static_cast<std::uint64_t>(v)).ptr - out);
  }
  // Split into a high part and 19 low digits (zero-padded).
  const std::uint64_t low = detail::divmod_u64(v, detail::kPow10[19]);
  // The high part goes through the same function, so it is split again if it is still 2^64 or
  // more.
  const std::size_t n = format_u128(v, out);
  // The low part is written backwards from its end, keeping its leading zeros; 10^19 gives "1"
  // then nineteen zeros.
  char* p = out + n + 19;
  std::uint64_t rest = low;
  for (int i = 0; i < 19; ++i) {
    *--p = char('0' + rest % 10);
    rest /= 10;
  }
  return n + 19;
}

std::size_t format_to(Decimal d, char* out) {
  char digits[40];
  const std::size_t n = format_u128(d.mantissa(), digits);
  const std::size_t scale = d.scale();
  char* p = out;
  if (d.negative()) *p++ = '-';
  if (scale == 0) {
    std::memcpy(p, digits, n);
    return std::size_t(p + n - out);
  }
  // Mantissa 5 at scale 3 gives n = 1, so "0." plus two zeros plus "5", which is "0.005".
  if (n <= scale) {
    *p++ = '0';
    *p++ = '.';
    std::memset(p, '0', scale - n);
    p += scale - n;
    std::memcpy(p, digits, n);
    return std::size_t(p + n - out);
  }
  // Mantissa 150 at scale 2 gives whole = 1, so "1", ".", "50".
  const std::size_t whole = n - scale;
  std::memcpy(p, digits, whole);
  p += whole;
  *p++ = '.';
  std::memcpy(p, digits + whole, scale);
  return std::size_t(p + scale - out);
}

std::string to_string(Decimal d) {
  char buf[kMaxTextLength];
  return std::string(buf, format_to(d, buf));
}

std::string repr_text(Decimal d) {
  std::string out = "Decimal { inner: ";
  out += to_string(d);
  out += " }";
  return out;
}

}  // namespace zol::decimal

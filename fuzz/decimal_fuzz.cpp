// Decimal texts and arithmetic against an exact model.
//
// The model computes with GMP integers and rationals straight from the rules
// of the decimal type: the exact value, then the one rounding the rule asks
// for. It shares no code with the decimal library beyond the Decimal record
// it reads results from.
//
// Input: a first byte chooses the mode.
//   even: the rest is text. It goes through the plain reader, the
//         scientific reader and the combined reader, each checked against
//         the model; every value read is formatted and read back. When the
//         text holds a space, the parts before and after it, if both read,
//         are operands for the arithmetic checks.
//   odd:  two 16-byte serialized states (any bytes), a 32-bit precision, a
//         16-byte grain count, a double and a 32-byte ABI word drive the
//         arithmetic, rounding, state, hash, grain, float and
//         recorded-amount checks.
#include <fuzzer/FuzzedDataProvider.h>
#include <gmpxx.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "decimal/decimal.h"
#include "fuzz_check.h"

namespace {

using zol::decimal::Decimal;
using zol::decimal::DecimalErrorKind;
using zol::decimal::DecimalResult;
using zol::decimal::u128;
using zol::fuzz::require;
using zol::fuzz::require_equal;

// --- big-number helpers ------------------------------------------------------

mpz_class from_u128(u128 v) {
  const std::uint64_t words[2] = {std::uint64_t(v), std::uint64_t(v >> 64)};
  mpz_class out;
  mpz_import(out.get_mpz_t(), 2, -1, sizeof(std::uint64_t), 0, 0, words);
  return out;
}

mpz_class pow10(unsigned k) {
  mpz_class out;
  mpz_ui_pow_ui(out.get_mpz_t(), 10, k);
  return out;
}

// ratio returns num / den in the canonical form GMP's rational operations
// require.
mpq_class ratio(const mpz_class& num, const mpz_class& den) {
  mpq_class q(num, den);
  q.canonicalize();
  return q;
}

const mpz_class kMax = (mpz_class(1) << 96) - 1;
constexpr unsigned kMaxScale = 28;

// A decimal as the model sees it: sign, mantissa (any size while computing)
// and scale.
struct Model {
  mpz_class mantissa;
  unsigned scale = 0;
  bool negative = false;
};
using ModelResult = std::variant<Model, DecimalErrorKind>;

Model model_of(Decimal d) { return {from_u128(d.mantissa()), d.scale(), d.negative()}; }

mpq_class value_of(const Model& m) {
  const mpq_class v = ratio(m.mantissa, pow10(m.scale));
  return m.negative ? mpq_class(-v) : v;
}

std::string describe(const Model& m) {
  return std::string(m.negative ? "-" : "+") + m.mantissa.get_str() + "e-" +
         std::to_string(m.scale);
}
std::string describe(const ModelResult& r) {
  if (const Model* m = std::get_if<Model>(&r)) return describe(*m);
  return "error " + std::to_string(int(std::get<DecimalErrorKind>(r)));
}
std::string describe(const DecimalResult<Decimal>& r) {
  if (r) return describe(model_of(*r));
  return "error " + std::to_string(int(r.error().kind));
}

// require_same checks that the library's result is exactly the model's:
// the same error kind, or the same sign, mantissa and scale.
void require_same(const DecimalResult<Decimal>& actual, const ModelResult& expected,
                  std::string_view what) {
  bool same = false;
  if (const Model* m = std::get_if<Model>(&expected)) {
    same = actual && model_of(*actual).mantissa == m->mantissa && actual->scale() == m->scale &&
           actual->negative() == m->negative;
  } else {
    same = !actual && actual.error().kind == std::get<DecimalErrorKind>(expected);
  }
  if (!same) require_equal(describe(actual), describe(expected), what);
}

// floor of a non-negative rational.
mpz_class floor_of(const mpq_class& x) {
  mpz_class q;
  mpz_fdiv_q(q.get_mpz_t(), x.get_num_mpz_t(), x.get_den_mpz_t());
  return q;
}

// round_half_even returns |x| * 10^scale rounded to an integer, ties to even.
mpz_class round_half_even(const mpq_class& x, unsigned scale) {
  const mpq_class scaled = abs(x) * mpq_class(pow10(scale));
  mpz_class q = floor_of(scaled);
  const mpq_class rest = scaled - mpq_class(q);
  const int half = cmp(rest, mpq_class(1, 2));
  if (half > 0 || (half == 0 && mpz_odd_p(q.get_mpz_t()))) ++q;
  return q;
}

mpz_class round_half_up(const mpq_class& x, unsigned scale) {
  const mpq_class scaled = abs(x) * mpq_class(pow10(scale));
  mpz_class q = floor_of(scaled);
  if (scaled - mpq_class(q) >= mpq_class(1, 2)) ++q;
  return q;
}

// fit returns the value x at the largest scale from `start` down to 0 whose
// half-to-even rounding fits 96 bits; kMath when none does.
ModelResult fit(const mpq_class& x, unsigned start, bool negative) {
  for (int s = int(start); s >= 0; --s) {
    const mpz_class m = round_half_even(x, unsigned(s));
    if (m <= kMax) return Model{m, unsigned(s), negative};
  }
  return DecimalErrorKind::kMath;
}

// --- the model of each operation ------------------------------------------------

ModelResult model_add(const Model& a, const Model& b) {
  const unsigned scale = std::max(a.scale, b.scale);
  const mpq_class sum = value_of(a) + value_of(b);
  if (sum == 0) return Model{0, scale, a.negative && b.negative};
  return fit(sum, scale, sum < 0);
}

ModelResult model_mul(const Model& a, const Model& b) {
  const mpq_class product = value_of(a) * value_of(b);
  return fit(product, std::min(a.scale + b.scale, kMaxScale), a.negative != b.negative);
}

// The quotient digit by digit: start at max(scale(a) - scale(b), 0), append
// digits while a remainder is left, the next mantissa fits and the scale is
// below 28, then round the last digit half to even on the remainder.
ModelResult model_div(const Model& a, const Model& b) {
  if (b.mantissa == 0) return DecimalErrorKind::kMath;
  const bool negative = a.negative != b.negative;
  unsigned scale = a.scale > b.scale ? a.scale - b.scale : 0;
  // |a| / |b| * 10^scale = n / d; the shift is 0, or scale(b) - scale(a).
  const mpz_class n = a.mantissa * pow10(scale + b.scale - a.scale);
  const mpz_class d = b.mantissa;
  mpz_class q = n / d, r = n % d;
  if (q > kMax) return DecimalErrorKind::kMath;
  while (r != 0 && scale < kMaxScale) {
    const mpz_class next = q * 10 + (r * 10) / d;
    if (next > kMax) break;
    q = next;
    r = (r * 10) % d;
    ++scale;
  }
  if (r != 0) {
    const int half = cmp(r * 2, d);
    if (half > 0 || (half == 0 && mpz_odd_p(q.get_mpz_t()))) ++q;
    if (q > kMax) {
      if (scale == 0) return DecimalErrorKind::kMath;
      // One digit fewer, on the exact quotient.
      const mpq_class exact = abs(value_of(a) / value_of(b));
      return Model{round_half_even(exact, scale - 1), scale - 1, negative};
    }
  }
  return Model{q, scale, negative};
}

ModelResult model_rem(const Model& a, const Model& b) {
  if (b.mantissa == 0) return DecimalErrorKind::kMath;
  const unsigned scale = std::max(a.scale, b.scale);
  const mpq_class va = value_of(a), vb = value_of(b);
  const mpq_class ratio = abs(va / vb);
  const mpq_class rest = abs(va) - abs(vb) * mpq_class(floor_of(ratio));
  return Model{floor_of(rest * mpq_class(pow10(scale))), scale, a.negative};
}

Model model_quantize(const Model& d, std::uint32_t precision) {
  if (d.scale <= precision) return d;
  const mpz_class m = d.mantissa / pow10(d.scale - precision);
  if (d.mantissa == 0) return Model{0, precision, d.negative};
  return Model{m, precision, m != 0 && d.negative};
}

Model model_normalize(Model d) {
  if (d.mantissa == 0) return Model{0, 0, false};
  while (d.scale > 0 && mpz_divisible_ui_p(d.mantissa.get_mpz_t(), 10)) {
    d.mantissa /= 10;
    --d.scale;
  }
  return d;
}

std::string model_text(const Model& d) {
  std::string digits = d.mantissa.get_str();
  if (digits.size() <= d.scale) digits.insert(0, d.scale + 1 - digits.size(), '0');
  if (d.scale > 0) digits.insert(digits.size() - d.scale, ".");
  return (d.negative ? "-" : "") + digits;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

ModelResult model_plain(std::string_view text) {
  if (text.empty()) return DecimalErrorKind::kEmpty;
  std::size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
  }
  mpz_class integer = 0;
  std::string fraction;
  bool point = false, any = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (is_digit(c)) {
      any = true;
      if (point) {
        fraction += c;
      } else {
        integer = integer * 10 + (c - '0');
        if (integer > kMax) return DecimalErrorKind::kOverflowDigits;
      }
    } else if (c == '.') {
      if (point) return DecimalErrorKind::kTwoPoints;
      point = true;
    } else if (c == '_') {
      if (!any) return DecimalErrorKind::kLeadingSeparator;
    } else {
      return DecimalErrorKind::kUnknownCharacter;
    }
  }
  if (!any) return DecimalErrorKind::kNoDigits;
  // Keep fraction digits while the mantissa fits and the scale is below
  // 28; the first digit not kept rounds half up.
  mpz_class m = integer;
  unsigned scale = 0;
  for (; scale < fraction.size(); ++scale) {
    if (scale == kMaxScale) break;
    const mpz_class next = m * 10 + (fraction[scale] - '0');
    if (next > kMax) break;
    m = next;
  }
  if (scale < fraction.size() && fraction[scale] >= '5') {
    ++m;
    if (m > kMax) {
      if (scale == 0) return DecimalErrorKind::kOverflowAfterRounding;
      // One digit fewer, rounding half up again.
      m = round_half_up(ratio(m, 10), 0);
      --scale;
    }
  }
  return Model{m, scale, negative};
}

// parse_u32 reads a non-empty string of digits with a value below 2^32.
std::optional<std::uint32_t> parse_u32(std::string_view text) {
  if (text.empty()) return std::nullopt;
  mpz_class v = 0;
  for (char c : text) {
    if (!is_digit(c)) return std::nullopt;
    v = v * 10 + (c - '0');
    if (v > 4294967295u) return std::nullopt;
  }
  return std::uint32_t(v.get_ui());
}

ModelResult model_scientific(std::string_view text) {
  const std::size_t e = text.find_first_of("eE");
  if (e == std::string_view::npos) return DecimalErrorKind::kBadExponent;
  const ModelResult base = model_plain(text.substr(0, e));
  if (!std::holds_alternative<Model>(base)) return base;
  const Model& b = std::get<Model>(base);
  std::string_view exponent = text.substr(e + 1);
  if (!exponent.empty() && exponent[0] == '-') {
    const auto k = parse_u32(exponent.substr(1));
    if (!k) return DecimalErrorKind::kBadExponent;
    if (*k > kMaxScale || b.scale + *k > kMaxScale) return DecimalErrorKind::kExponentRange;
    return Model{b.mantissa, b.scale + *k, b.negative};
  }
  if (!exponent.empty() && exponent[0] == '+') exponent.remove_prefix(1);
  const auto k = parse_u32(exponent);
  if (!k) return DecimalErrorKind::kBadExponent;
  if (*k <= b.scale) return Model{b.mantissa, b.scale - *k, b.negative};
  if (*k > kMaxScale) return DecimalErrorKind::kExponentRange;
  const mpz_class m = b.mantissa * pow10(*k - b.scale);
  if (m > kMax) return DecimalErrorKind::kExponentRange;
  return model_normalize(Model{m, 0, b.negative});
}

// --- checks ------------------------------------------------------------------------

void check_text_round_trip(Decimal d) {
  const std::string text = zol::decimal::to_string(d);
  require_equal(text, model_text(model_of(d)), "to_string is the plain text");
  char buffer[zol::decimal::kMaxTextLength];
  const std::size_t n = zol::decimal::format_to(d, buffer);
  require_equal(std::string_view(buffer, n), text, "format_to writes what to_string returns");
  require_same(zol::decimal::parse_plain(text), model_of(d), "plain text reads back");
}

void check_pair(Decimal a, Decimal b) {
  const Model ma = model_of(a), mb = model_of(b);
  require_same(zol::decimal::add(a, b), model_add(ma, mb), "a + b");
  require_same(zol::decimal::sub(a, b), model_add(ma, model_of(zol::decimal::negate(b))), "a - b");
  require_same(zol::decimal::mul(a, b), model_mul(ma, mb), "a * b");
  require_same(zol::decimal::div(a, b), model_div(ma, mb), "a / b");
  require_same(zol::decimal::rem(a, b), model_rem(ma, mb), "a % b");

  const int order = cmp(value_of(ma), value_of(mb));
  const auto actual = zol::decimal::compare(a, b);
  require((order < 0) == (actual < 0) && (order == 0) == (actual == 0), "compare is numeric");
  if (order == 0)
    require(zol::decimal::hash_value(a) == zol::decimal::hash_value(b), "equal numbers hash alike");

  // Power: the special cases in their order, and the square, which is the
  // product normalized.
  const mpq_class va = value_of(ma);
  const auto pb = zol::decimal::power(a, b);
  if (mb.mantissa == 0) {
    require_same(pb, Model{1, 0, false}, "a ** 0 is 1");
  } else if (ma.mantissa == 0) {
    require_same(pb, Model{0, 0, false}, "0 ** b is 0");
  } else if (va == 1) {
    require_same(pb, Model{1, 0, false}, "1 ** b is 1");
  } else if (value_of(mb) == 1) {
    require_same(pb, ma, "a ** 1 is a");
  }
  if (ma.mantissa != 0 && va != 1) {
    const ModelResult square = model_mul(ma, ma);
    const Model* product = std::get_if<Model>(&square);
    require_same(zol::decimal::power(a, zol::decimal::from_int64(2)),
                 product ? ModelResult{model_normalize(*product)} : square, "a ** 2");
  }
}

void check_one(Decimal d, std::uint32_t precision) {
  const Model m = model_of(d);
  check_text_round_trip(d);
  require_same(zol::decimal::quantize(d, precision), model_quantize(m, precision), "quantize");
  require_same(zol::decimal::normalize(d), model_normalize(m), "normalize");

  // State: the fixed layout, read back unchanged, and the hash taken from
  // the normalized state.
  const zol::decimal::DecimalState state = zol::decimal::to_state(d);
  std::array<std::uint8_t, 16> layout{};
  const std::uint32_t flags = (std::uint32_t(m.scale) << 16) | (m.negative ? 0x80000000u : 0u);
  const u128 mantissa = d.mantissa();
  for (unsigned i = 0; i < 4; ++i) layout[i] = std::uint8_t(flags >> (8 * i));
  for (unsigned i = 0; i < 12; ++i) layout[4 + i] = std::uint8_t(mantissa >> (8 * i));
  require(state == layout, "to_state writes the fixed layout");
  require_same(zol::decimal::from_state(state), m, "a written state reads back unchanged");
  const zol::decimal::DecimalState normal = zol::decimal::to_state(zol::decimal::normalize(d));
  std::uint64_t folded = 0;
  for (unsigned i = 0; i < 8; ++i) folded = folded << 8 | std::uint8_t(normal[i] ^ normal[8 + i]);
  const std::int64_t hash =
      folded >= ~std::uint64_t(1) ? -2 : std::bit_cast<std::int64_t>(folded);
  require(zol::decimal::hash_value(d) == hash, "hash_value folds the normalized state");

  // Integer conversion truncates toward zero.
  const zol::decimal::i128 integer = zol::decimal::truncate_to_int(d);
  const mpz_class whole = m.mantissa / pow10(m.scale);
  const u128 magnitude = integer < 0 ? u128(0) - u128(integer) : u128(integer);
  require(from_u128(magnitude) == whole && (whole == 0 || (integer < 0) == m.negative),
          "truncate_to_int truncates toward zero");

  // Float conversion: the nearest double.
  const double x = zol::decimal::to_double(d);
  const mpq_class exact = value_of(m);
  const mpq_class error = abs(exact - mpq_class(x));
  for (double neighbour : {std::nextafter(x, -INFINITY), std::nextafter(x, INFINITY)})
    if (std::isfinite(neighbour))
      require(error <= abs(exact - mpq_class(neighbour)), "to_double is the nearest double");

  // Grains: the value times 10^places by the multiplication rule, truncated;
  // a negative value (a negative zero too) is refused.
  for (auto [grain, places] : {std::pair{zol::decimal::Grain::kUsdc, 6u},
                               std::pair{zol::decimal::Grain::kZol, 18u}}) {
    const ModelResult product = model_mul(m, Model{pow10(places), 0, false});
    std::optional<std::string> internal;
    DecimalResult<u128> grains{u128(0)};
    internal = zol::fuzz::internal_error_of([&] { grains = zol::decimal::to_grains(d, grain); });
    if (!std::holds_alternative<Model>(product)) {
      require(internal.has_value(), "a grain product beyond the type is the internal failure");
      continue;
    }
    require(!internal, "to_grains fails only on overflow");
    if (m.negative) {
      require(!grains && grains.error().kind == DecimalErrorKind::kCastU128,
              "negative grains are refused");
      continue;
    }
    const Model& p = std::get<Model>(product);
    require(grains && from_u128(*grains) == p.mantissa / pow10(p.scale), "to_grains truncates");
  }

  // Recorded amount: capped at the recorded maximum, truncated to 6
  // places, normalized; recording again changes nothing. Its signed form
  // carries the sign and the magnitude of the absolute value recorded again
  // (so capped as well), and its ABI word reads back to that.
  const auto recorded = zol::decimal::UnscaledI128::record(d);
  const mpq_class cap = ratio(kMax, pow10(6));
  const Model capped = exact > cap ? Model{kMax, 6, false} : m;
  require_same(recorded.value(), model_normalize(model_quantize(capped, 6)), "record");
  require(zol::decimal::UnscaledI128::record(recorded.value()) == recorded, "record is idempotent");
  const zol::decimal::I128 signed_form = zol::decimal::to_i128(recorded);
  const Model& r = model_of(recorded.value());
  const bool beyond = abs(value_of(r)) > cap;
  const mpz_class scaled = beyond ? kMax : r.mantissa * pow10(6 - r.scale);
  require_equal(from_u128(signed_form.magnitude).get_str(), scaled.get_str(),
                "the I128 magnitude is the recorded |value| * 10^6");
  require(signed_form.negative == r.negative, "the I128 sign is the value's");
  const Model back = beyond ? Model{kMax, 6, r.negative} : r;
  require_same(zol::decimal::amount_from_abi_word(zol::decimal::to_abi_word(signed_form)).value(),
               back, "the ABI word reads back");
}

void check_text(std::string_view text) {
  const ModelResult plain = model_plain(text);
  const ModelResult scientific = model_scientific(text);
  const auto actual_plain = zol::decimal::parse_plain(text);
  const auto actual_scientific = zol::decimal::parse_scientific(text);
  require_same(actual_plain, plain, "parse_plain");
  require_same(actual_scientific, scientific, "parse_scientific");
  ModelResult combined = DecimalErrorKind::kInvalidValue;
  if (std::holds_alternative<Model>(plain)) {
    combined = plain;
  } else if (std::holds_alternative<Model>(scientific)) {
    combined = scientific;
  }
  require_same(zol::decimal::parse_decimal(text), combined, "parse_decimal");
  if (actual_plain) check_text_round_trip(*actual_plain);
  if (actual_scientific) check_text_round_trip(*actual_scientific);

  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return;
  const auto a = zol::decimal::parse_decimal(text.substr(0, space));
  const auto b = zol::decimal::parse_decimal(text.substr(space + 1));
  if (a && b) {
    check_pair(*a, *b);
    check_pair(*b, *a);
  }
}

void check_float(double x) {
  const auto converted = zol::decimal::from_double(x);
  if (!std::isfinite(x)) {
    require(!converted && converted.error().kind == DecimalErrorKind::kInvalidValue,
            "non-finite floats are refused");
    return;
  }
  const mpq_class exact(x);
  if (x == 0) {
    require_same(converted, Model{0, 0, std::signbit(x)}, "a zero float keeps its sign");
    return;
  }
  if (abs(exact) >= mpq_class(mpz_class(1) << 96)) {
    require(!converted && converted.error().kind == DecimalErrorKind::kInvalidValue,
            "floats beyond 96 integer bits are refused");
    return;
  }
  // Round half up once to the most places (at most 28) that fit 96 bits;
  // then, while places remain and the mantissa is 2^52 or more, drop one more
  // place rounding half up; then drop trailing zeros.
  int scale = int(kMaxScale);
  mpz_class m = round_half_up(exact, unsigned(scale));
  while (m > kMax) m = round_half_up(exact, unsigned(--scale));
  while (scale > 0 && m >= (mpz_class(1) << 52)) {
    m = round_half_up(ratio(m, 10), 0);
    --scale;
  }
  // A float too small for 28 places becomes a zero that keeps its sign.
  Model expected = model_normalize(Model{m, unsigned(scale), x < 0});
  expected.negative = x < 0;
  require_same(converted, expected, "from_double");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if ((data[0] & 1) == 0) {
    check_text(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    return 0;
  }
  FuzzedDataProvider input(data + 1, size - 1);
  zol::decimal::DecimalState sa{}, sb{};
  input.ConsumeData(sa.data(), sa.size());
  input.ConsumeData(sb.data(), sb.size());
  const auto precision = input.ConsumeIntegral<std::uint32_t>();

  // A state from any writer: only the sign and bits 16..20 of the flags
  // count, and scales 29..31 come down to 28 rounding half up.
  for (const auto& s : {sa, sb}) {
    const std::uint32_t flags = std::uint32_t(s[0]) | std::uint32_t(s[1]) << 8 |
                                std::uint32_t(s[2]) << 16 | std::uint32_t(s[3]) << 24;
    mpz_class mantissa = 0;
    for (int i = 15; i >= 4; --i) mantissa = mantissa * 256 + s[std::size_t(i)];
    const unsigned scale = (flags >> 16) & 0x1F;
    Model expected{mantissa, scale, (flags & 0x80000000u) != 0};
    if (scale > kMaxScale)
      expected = {round_half_up(ratio(mantissa, pow10(scale - 28)), 0), 28, expected.negative};
    require_same(zol::decimal::from_state(s), expected, "from_state");
  }
  const Decimal a = zol::decimal::from_state(sa);
  const Decimal b = zol::decimal::from_state(sb);
  check_one(a, precision % 64);
  check_one(b, precision);
  check_pair(a, b);

  // Grain counts: below 2^96 at the grain's scale; 2^127 and above is the
  // integer conversion error; in between cannot be represented.
  std::uint64_t words[2] = {input.ConsumeIntegral<std::uint64_t>(),
                            input.ConsumeIntegral<std::uint64_t>()};
  const u128 count = u128(words[0]) | u128(words[1]) << 64;
  for (auto [grain, places] : {std::pair{zol::decimal::Grain::kUsdc, 6u},
                               std::pair{zol::decimal::Grain::kZol, 18u}}) {
    zol::Result<Decimal> made = std::unexpected(zol::Error::other(""));
    const auto internal =
        zol::fuzz::internal_error_of([&] { made = zol::decimal::from_grains(count, grain); });
    if (count >> 127) {
      require(!internal && !made && made.error().kind() == zol::ErrorKind::kTryFromInt,
              "grain counts of 2^127 and more are refused");
    } else if (count > zol::decimal::kMaxMantissa) {
      require(internal.has_value(), "grain counts beyond 96 bits are the internal failure");
    } else {
      require(!internal && made, "grain counts below 2^96 convert");
      require_same(*made, Model{from_u128(count), places, false}, "from_grains");
    }
  }

  check_float(input.ConsumeFloatingPoint<double>());
  double raw_float = 0;
  const auto raw = input.ConsumeBytes<std::uint8_t>(sizeof raw_float);
  if (raw.size() == sizeof raw_float) {
    std::memcpy(&raw_float, raw.data(), sizeof raw_float);
    check_float(raw_float);
  }

  // Any ABI word reads as a recorded amount that satisfies the invariants.
  zol::decimal::AbiWord word{};
  input.ConsumeData(word.data(), word.size());
  const auto amount = zol::decimal::amount_from_abi_word(word);
  const Model am = model_of(amount.value());
  require(am.scale <= 6, "a recorded amount has at most 6 places");
  require(value_of(am) <= ratio(kMax, pow10(6)), "a recorded amount is at most the maximum");
  require_same(amount.value(), model_normalize(am), "a recorded amount is normalized");
  return 0;
}

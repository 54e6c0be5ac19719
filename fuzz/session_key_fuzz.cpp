// A session key's public key as a client gives it, against the curve
// equation. The input is the key: as bytes (64 bytes X || Y, or 65 bytes
// 0x04 || X || Y) and as hex text for the lenient hex reader. A key is
// accepted exactly when its length and tag are right and (X, Y) solves
// y^2 = x^3 + 7 over the field (checked with GMP); otherwise the error is
// the documented one for the length or for the point. An accepted key's
// text is "0x04" and its 128 lower-case hex digits, reads back to the same
// key, and ends the personal message that recovery hashes.
#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/hex.h"
#include "eip712/recovery.h"
#include "eip712/session_key.h"
#include "fuzz_check.h"
#include "primitives/hex_reader.h"

namespace {

using zol::fuzz::require;
using zol::fuzz::require_equal;

mpz_class integer_of(std::span<const std::uint8_t> big_endian) {
  mpz_class out;
  mpz_import(out.get_mpz_t(), big_endian.size(), 1, 1, 1, 0, big_endian.data());
  return out;
}

bool on_curve(std::span<const std::uint8_t, 64> point) {
  static const mpz_class kPrime(
      "fffffffffffffffffffffffffffffffffffffffffffffffffffffffefffffc2f", 16);
  const mpz_class x = integer_of(point.first<32>());
  const mpz_class y = integer_of(point.last<32>());
  if (x >= kPrime || y >= kPrime) return false;
  const mpz_class rest = (y * y - x * x * x - 7) % kPrime;  // % keeps the sign of the dividend
  return rest == 0;
}

void check_bytes(std::span<const std::uint8_t> input) {
  const auto parsed = zol::eip712::parse_public_key(input);
  const bool length_ok = input.size() == 64 || input.size() == 65;
  if (!length_ok) {
    require(!parsed, "only 64 or 65 bytes are a key");
    require_equal(parsed.error().message(), "Expected exactly 64 or 65 bytes", "length error");
    return;
  }
  const std::span<const std::uint8_t> point = input.last<64>();
  const bool accepted = (input.size() == 64 || input[0] == 0x04) && on_curve(point.first<64>());
  require(parsed.has_value() == accepted, "a key is accepted exactly when it is a curve point");
  if (!parsed) {
    require_equal(parsed.error().message(), "Error with crypto tooling: InvalidPublicKey",
                  "point error");
    return;
  }
  const std::string text = zol::eip712::session_key_text(*parsed);
  require_equal(text, "0x04" + zol::hex_encode(point), "the key's text");
  const auto again = zol::eip712::parse_session_key_hex(text);
  require(again.has_value() && *again == *parsed, "the text reads back to the key");
  const auto message = zol::eip712::session_key_message(*parsed);
  require_equal(std::string_view(reinterpret_cast<const char*>(message.data()) + 29, 132), text,
                "the personal message ends with the text");
}

void check_text(std::string_view text) {
  const auto parsed = zol::eip712::parse_session_key_hex(text);
  const auto bytes = zol::primitives::from_hex(text);
  if (!bytes) {
    require(!parsed, "unreadable hex is no key");
    require_equal(parsed.error().message(), bytes.error().message(), "the hex reader's error");
    return;
  }
  const auto from_bytes = zol::eip712::parse_public_key(*bytes);
  require(parsed.has_value() == from_bytes.has_value(), "text and bytes agree");
  if (parsed) require(*parsed == *from_bytes, "text and bytes give one key");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_bytes({data, size});
  check_text({reinterpret_cast<const char*>(data), size});
  return 0;
}

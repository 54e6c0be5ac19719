/*
 * Builds, parses and prints the fixed-width byte values. Text parsing uses the lenient hex reader,
 * through from_hex_exact for Bytes21 and Bytes25 and from_hex for signatures. Hash and
 * TokenAddress use the strict word and address parsers instead. wrap passes either parser's error
 * through unchanged. Slices produced inside the library are copied by from_slice, which turns a
 * length mismatch into an internal failure.
 */
#include "primitives/byte_values.h"

#include <algorithm>

#include "base/debug_format.h"
#include "base/hex.h"
#include "base/internal_error.h"
#include "primitives/hex_reader.h"
#include "primitives/strict_hex.h"

namespace zol::primitives {
namespace {

std::string hex_text(std::span<const std::uint8_t> bytes) { return "0x" + hex_encode(bytes); }

// The raw length must equal T's width. For example, a 64-byte slice given for a Signature raises
// internal_failure with "Expected exactly 65 bytes".
template <class T>
T from_slice(std::span<const std::uint8_t> raw, std::string_view what) {
  T value;
  if (raw.size() != value.bytes.size()) internal_failure(what);
  std::copy(raw.begin(), raw.end(), value.bytes.begin());
  return value;
}

// wrap turns a Result of raw bytes into a Result of the byte value T.
template <class T, class Raw>
Result<T> wrap(Result<Raw> raw) {
  if (!raw) return std::unexpected(raw.error());
  return T{*raw};
}

}  // namespace

// The 20 address bytes land at indices 1 to 20. Byte 0 keeps the zero from Bytes21's
// value-initialised array, which is the Ethereum discriminant.
Bytes21 trader_address_from_eth(const EthAddress& address) {
  Bytes21 out;
  std::copy(address.begin(), address.end(), out.bytes.begin() + 1);
  return out;
}

Result<Bytes21> parse_bytes21(std::string_view text) {
  return wrap<Bytes21>(from_hex_exact<21>(text));
}

Result<Bytes25> parse_bytes25(std::string_view text) {
  return wrap<Bytes25>(from_hex_exact<25>(text));
}

Result<Hash> parse_hash(std::string_view text) {
  return wrap<Hash>(parse_word_hex(text));
}

Result<TokenAddress> parse_token_address(std::string_view text) {
  return wrap<TokenAddress>(parse_address_hex(text));
}

// from_hex does not fix the length, so a wrong decoded length reaches signature_from_slice and
// throws rather than returning an error. For example, 128 hex digits decode to 64 bytes and throw.
Result<Signature> parse_signature(std::string_view text) {
  auto raw = from_hex(text);
  if (!raw) return std::unexpected(raw.error());
  return signature_from_slice(*raw);
}

Hash hash_from_slice(std::span<const std::uint8_t> raw) {
  return from_slice<Hash>(raw, "Expected exactly 32 bytes");
}

Bytes25 bytes25_from_slice(std::span<const std::uint8_t> raw) {
  return from_slice<Bytes25>(raw, "Expected exactly 25 bytes");
}

Signature signature_from_slice(std::span<const std::uint8_t> raw) {
  return from_slice<Signature>(raw, "Expected exactly 65 bytes");
}

std::string to_text(const Bytes21& value) { return hex_text(value.bytes); }
std::string to_text(const Bytes25& value) { return hex_text(value.bytes); }
std::string to_text(const Hash& value) { return hex_text(value.bytes); }
std::string to_text(const Signature& value) { return hex_text(value.bytes); }
std::string to_text(const TokenAddress& value) { return hex_text(value.bytes); }

std::string debug_form(const Bytes21& value) {
  return "TraderAddress(\"" + to_text(value) + "\")";
}

// Bytes25 alone prints as a decimal byte list instead of hex.
std::string debug_form(const Bytes25& value) {
  return "Bytes25(" + debug_byte_list(value.bytes) + ")";
}

// The Hash and TokenAddress forms leave the hex unquoted, while the Bytes21 and Signature forms
// quote it.
std::string debug_form(const Hash& value) { return "Hash(" + to_text(value) + ")"; }

std::string debug_form(const Signature& value) {
  return "Signature(\"" + to_text(value) + "\")";
}

std::string debug_form(const TokenAddress& value) {
  return "TokenAddress(" + to_text(value) + ")";
}

}  // namespace zol::primitives

// Fixed-width byte values: trader addresses (Bytes21), truncated order and
// price hashes (Bytes25), Keccak-256 digests (Hash), signatures and ERC-20
// token addresses, with their text and debug forms.
//
// All are plain values ordered and compared byte by byte from the first byte.
// Text forms are "0x" followed by lower-case hex. Parsing from text follows
// the rules of each type (lenient reader for Bytes21/Bytes25/Signature,
// strict parser for Hash/TokenAddress); building from raw byte slices inside
// the library checks the length and treats a mismatch as a broken invariant.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

namespace zol::primitives {

// A 20-byte Ethereum account or contract address.
using EthAddress = std::array<std::uint8_t, 20>;

// Bytes21: a trader address, a chain discriminant byte (0 for Ethereum)
// followed by a 20-byte account address.
struct Bytes21 {
  std::array<std::uint8_t, 21> bytes{};
  friend auto operator<=>(const Bytes21&, const Bytes21&) = default;
};
using TraderAddress = Bytes21;

struct Bytes25 {
  std::array<std::uint8_t, 25> bytes{};
  friend auto operator<=>(const Bytes25&, const Bytes25&) = default;
};

struct Hash {
  std::array<std::uint8_t, 32> bytes{};
  friend auto operator<=>(const Hash&, const Hash&) = default;
};

// Signature: r (32 bytes), s (32 bytes), v (1 byte).
struct Signature {
  std::array<std::uint8_t, 65> bytes{};
  friend auto operator<=>(const Signature&, const Signature&) = default;
};

struct TokenAddress {
  EthAddress bytes{};
  friend auto operator<=>(const TokenAddress&, const TokenAddress&) = default;
};

// --- construction ---------------------------------------------------------

// trader_address_from_eth returns the Bytes21 with discriminant 0 and `address`.
Bytes21 trader_address_from_eth(const EthAddress& address);

// parse_bytes21 / parse_bytes25 read `text` with the lenient hex reader;
// errors: its `Parse` errors, then `Other` "Expected exactly 21 bytes" /
// "Expected exactly 25 bytes".
[[nodiscard]] Result<Bytes21> parse_bytes21(std::string_view text);
[[nodiscard]] Result<Bytes25> parse_bytes25(std::string_view text);

// parse_hash / parse_token_address use the strict parser (64 / 40 digits,
// optional single "0x"); errors are its `Other` errors.
[[nodiscard]] Result<Hash> parse_hash(std::string_view text);
[[nodiscard]] Result<TokenAddress> parse_token_address(std::string_view text);

// parse_signature reads `text` with the lenient hex reader (its `Parse`
// errors); a decoded length other than 65 throws InternalError
// "Expected exactly 65 bytes".
[[nodiscard]] Result<Signature> parse_signature(std::string_view text);

// *_from_slice copy raw bytes produced inside the library; a wrong length
// throws InternalError "Expected exactly N bytes".
Hash hash_from_slice(std::span<const std::uint8_t> raw);
Bytes25 bytes25_from_slice(std::span<const std::uint8_t> raw);
Signature signature_from_slice(std::span<const std::uint8_t> raw);

// --- text forms: "0x" + lower-case hex ------------------------------------

std::string to_text(const Bytes21& value);
std::string to_text(const Bytes25& value);
std::string to_text(const Hash& value);
std::string to_text(const Signature& value);
std::string to_text(const TokenAddress& value);

// --- debug forms ----------------------------------------------------------

std::string debug_form(const Bytes21& value);       // TraderAddress("0x…")
std::string debug_form(const Bytes25& value);       // Bytes25([b0, …, b24])
std::string debug_form(const Hash& value);          // Hash(0x…)
std::string debug_form(const Signature& value);     // Signature("0x…")
std::string debug_form(const TokenAddress& value);  // TokenAddress(0x…)

}  // namespace zol::primitives

// H256: the 256-bit tree word.
//
// One type serves as leaf key, leaf value, node word and root of the sparse
// Merkle tree. Bit `i` (0..255) is bit `i % 8` of byte `i / 8`, bit 0 of a
// byte being its least significant; words order as little-endian unsigned
// 256-bit integers (byte 31 is the most significant). All operations are
// constexpr-friendly value operations that never allocate or fail: bit
// indices are std::uint8_t, so every index is in range by construction.
#pragma once

#include <array>
#include <bit>
#include <compare>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace zol {

struct H256 {
  std::array<std::uint8_t, 32> bytes{};

  static constexpr H256 zero() { return H256{}; }

  // from_span_unchecked copies the first 32 bytes of `raw`; the caller has
  // checked that it holds exactly 32.
  static H256 from_span_unchecked(std::span<const std::uint8_t> raw) {
    H256 word;
    std::memcpy(word.bytes.data(), raw.data(), 32);
    return word;
  }

  constexpr bool is_zero() const {
    for (std::uint8_t b : bytes)
      if (b != 0) return false;
    return true;
  }

  constexpr bool get_bit(std::uint8_t i) const { return (bytes[i >> 3] >> (i & 7)) & 1; }
  constexpr void set_bit(std::uint8_t i) { bytes[i >> 3] |= std::uint8_t(1u << (i & 7)); }
  constexpr void clear_bit(std::uint8_t i) { bytes[i >> 3] &= std::uint8_t(~(1u << (i & 7))); }

  // copy_bits returns this word with bits 0..start-1 cleared.
  constexpr H256 copy_bits(std::uint8_t start) const {
    H256 out;
    const unsigned k = start >> 3, s = start & 7;
    for (unsigned i = k; i < 32; ++i) out.bytes[i] = bytes[i];
    if (s != 0) out.bytes[k] = std::uint8_t((bytes[k] >> s) << s);
    return out;
  }

  // parent_path returns the word with every bit at or below `height` cleared
  // (the zero word at height 255).
  constexpr H256 parent_path(std::uint8_t height) const {
    return height == 255 ? H256{} : copy_bits(std::uint8_t(height + 1));
  }

  // fork_height returns the highest bit index at which the words differ, or 0
  // when they are equal (a difference only in bit 0 also yields 0).
  constexpr std::uint8_t fork_height(const H256& other) const {
    for (int i = 31; i >= 0; --i) {
      const unsigned diff = bytes[i] ^ other.bytes[i];
      if (diff != 0) return std::uint8_t(i * 8 + (31 - __builtin_clz(diff)));
    }
    return 0;
  }

  friend constexpr bool operator==(const H256&, const H256&) = default;

  // Tree order: byte 31 down to byte 0, each unsigned. At run time eight
  // bytes are compared at once, as the little-endian integers they form.
  friend constexpr std::strong_ordering operator<=>(const H256& a, const H256& b) {
    if !consteval {
      for (int i = 3; i >= 0; --i) {
        const std::uint64_t x = a.limb(i), y = b.limb(i);
        if (x != y) return x <=> y;
      }
      return std::strong_ordering::equal;
    }
    for (int i = 31; i >= 0; --i)
      if (a.bytes[i] != b.bytes[i]) return a.bytes[i] <=> b.bytes[i];
    return std::strong_ordering::equal;
  }

 private:
  // limb returns bytes 8i..8i+7 as a little-endian integer.
  std::uint64_t limb(int i) const {
    std::uint64_t value;
    std::memcpy(&value, bytes.data() + 8 * i, 8);
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
    return value;
  }
};

static_assert(sizeof(H256) == 32);

// to_hex returns "0x" followed by the 64 lower-case hex digits of bytes 0..31.
std::string to_hex(const H256& word);

// debug_form returns "H256([b0, b1, ..., b31])", the form used inside other
// records' debug forms.
std::string debug_form(const H256& word);

}  // namespace zol

/*
 * Computes Keccak-256 as a sponge over 25 lanes of 64 bits. Each full rate-sized block is XORed
 * into the leading lanes and then permuted. The remainder goes into one zero-filled, padded last
 * block. The digest is the first 32 bytes of the final state. keccak256_concat writes its two
 * words and the padding straight into a zeroed state, since 64 bytes always fit one block. Neither
 * function allocates.
 */
#include "base/keccak.h"

#include <bit>
#include <cstring>

#include "base/detail/keccak_constants.h"

namespace zol {
namespace {

using detail::kKeccakRoundConstants;
// 136 bytes, or 17 lanes, per block. The lanes beyond the rate never receive input.
constexpr std::size_t kRate = detail::kKeccakRate;

// Keccak reads lanes little-endian, and memcpy yields native order, so loads and the squeeze are
// correct only on a little-endian host.
static_assert(std::endian::native == std::endian::little,
              "lanes are loaded with memcpy; a big-endian host needs byte swaps");

// The permutation with every step written out over named lanes (lane x + 5y
// of the state): theta (c, d), rho and pi (b: each lane rotated into its new
// place), chi and iota. Written out because the tree's throughput is bounded
// by this function and loops over lane tables keep lanes out of registers.
[[gnu::target_clones("arch=x86-64-v3", "default")]]
void keccak_f1600(std::uint64_t (&a)[25]) {
  for (int round = 0; round < 24; ++round) {
    // c is each column's parity over its five lanes. d mixes the two neighbouring columns and is
    // XORed into every lane of its column.
    const std::uint64_t c0 = a[0] ^ a[5] ^ a[10] ^ a[15] ^ a[20];
    const std::uint64_t c1 = a[1] ^ a[6] ^ a[11] ^ a[16] ^ a[21];
    const std::uint64_t c2 = a[2] ^ a[7] ^ a[12] ^ a[17] ^ a[22];
    const std::uint64_t c3 = a[3] ^ a[8] ^ a[13] ^ a[18] ^ a[23];
    const std::uint64_t c4 = a[4] ^ a[9] ^ a[14] ^ a[19] ^ a[24];
    const std::uint64_t d0 = c4 ^ std::rotl(c1, 1);
    const std::uint64_t d1 = c0 ^ std::rotl(c2, 1);
    const std::uint64_t d2 = c1 ^ std::rotl(c3, 1);
    const std::uint64_t d3 = c2 ^ std::rotl(c4, 1);
    const std::uint64_t d4 = c3 ^ std::rotl(c0, 1);
    // The two digits of each b name the position it moves to, so a[5] ends up at 16 after a
    // rotation by 36.
    const std::uint64_t b00 = a[0] ^ d0;
    const std::uint64_t b16 = std::rotl(a[5] ^ d0, 36);
    const std::uint64_t b07 = std::rotl(a[10] ^ d0, 3);
    const std::uint64_t b23 = std::rotl(a[15] ^ d0, 41);
    const std::uint64_t b14 = std::rotl(a[20] ^ d0, 18);
    const std::uint64_t b10 = std::rotl(a[1] ^ d1, 1);
    const std::uint64_t b01 = std::rotl(a[6] ^ d1, 44);
    const std::uint64_t b17 = std::rotl(a[11] ^ d1, 10);
    const std::uint64_t b08 = std::rotl(a[16] ^ d1, 45);
    const std::uint64_t b24 = std::rotl(a[21] ^ d1, 2);
    const std::uint64_t b20 = std::rotl(a[2] ^ d2, 62);
    const std::uint64_t b11 = std::rotl(a[7] ^ d2, 6);
    const std::uint64_t b02 = std::rotl(a[12] ^ d2, 43);
    const std::uint64_t b18 = std::rotl(a[17] ^ d2, 15);
    const std::uint64_t b09 = std::rotl(a[22] ^ d2, 61);
    const std::uint64_t b05 = std::rotl(a[3] ^ d3, 28);
    const std::uint64_t b21 = std::rotl(a[8] ^ d3, 55);
    const std::uint64_t b12 = std::rotl(a[13] ^ d3, 25);
    const std::uint64_t b03 = std::rotl(a[18] ^ d3, 21);
    const std::uint64_t b19 = std::rotl(a[23] ^ d3, 56);
    const std::uint64_t b15 = std::rotl(a[4] ^ d4, 27);
    const std::uint64_t b06 = std::rotl(a[9] ^ d4, 20);
    const std::uint64_t b22 = std::rotl(a[14] ^ d4, 39);
    const std::uint64_t b13 = std::rotl(a[19] ^ d4, 8);
    const std::uint64_t b04 = std::rotl(a[24] ^ d4, 14);
    // Each lane is combined with the next two in its row of five, wrapping within the row:
    // position 3 uses 4 and 0.
    a[0] = b00 ^ (~b01 & b02);
    a[1] = b01 ^ (~b02 & b03);
    a[2] = b02 ^ (~b03 & b04);
    a[3] = b03 ^ (~b04 & b00);
    a[4] = b04 ^ (~b00 & b01);
    a[5] = b05 ^ (~b06 & b07);
    a[6] = b06 ^ (~b07 & b08);
    a[7] = b07 ^ (~b08 & b09);
    a[8] = b08 ^ (~b09 & b05);
    a[9] = b09 ^ (~b05 & b06);
    a[10] = b10 ^ (~b11 & b12);
    a[11] = b11 ^ (~b12 & b13);
    a[12] = b12 ^ (~b13 & b14);
    a[13] = b13 ^ (~b14 & b10);
    a[14] = b14 ^ (~b10 & b11);
    a[15] = b15 ^ (~b16 & b17);
    a[16] = b16 ^ (~b17 & b18);
    a[17] = b17 ^ (~b18 & b19);
    a[18] = b18 ^ (~b19 & b15);
    a[19] = b19 ^ (~b15 & b16);
    a[20] = b20 ^ (~b21 & b22);
    a[21] = b21 ^ (~b22 & b23);
    a[22] = b22 ^ (~b23 & b24);
    a[23] = b23 ^ (~b24 & b20);
    a[24] = b24 ^ (~b20 & b21);
    a[0] ^= kKeccakRoundConstants[round];
  }
}

void absorb_block(std::uint64_t (&state)[25], const std::uint8_t* block) {
  for (std::size_t i = 0; i < kRate / 8; ++i) {
    std::uint64_t lane;
    std::memcpy(&lane, block + 8 * i, 8);
    state[i] ^= lane;
  }
  keccak_f1600(state);
}

Digest256 squeeze(const std::uint64_t (&state)[25]) {
  Digest256 out;
  // Lanes 0..3 in little-endian order are exactly the first 32 bytes of the state.
  std::memcpy(out.data(), state, out.size());
  return out;
}

}  // namespace

Digest256 keccak256(std::span<const std::uint8_t> data) {
  std::uint64_t state[25] = {};
  const std::uint8_t* p = data.data();
  std::size_t left = data.size();
  // Only whole blocks go through this loop. A 300-byte input absorbs two blocks (272 bytes) and
  // leaves 28 bytes for the padded block.
  for (; left >= kRate; left -= kRate, p += kRate) absorb_block(state, p);

  // The padded block is always absorbed. A 136-byte input therefore takes two permutations, the
  // second over padding alone.
  std::uint8_t last[kRate] = {};
  if (left != 0) std::memcpy(last, p, left);
  // When left is kRate-1, both marks fall on the same byte and XOR turns it into 0x81, keeping
  // both marks.
  last[left] ^= 0x01;
  last[kRate - 1] ^= 0x80;
  absorb_block(state, last);
  return squeeze(state);
}

Digest256 keccak256_concat(const std::array<std::uint8_t, 32>& left,
                           const std::array<std::uint8_t, 32>& right) {
  std::uint64_t state[25] = {};
  // XOR into a zero state is a plain copy, so left fills lanes 0..3 and right fills lanes 4..7.
  std::memcpy(state, left.data(), 32);
  std::memcpy(state + 4, right.data(), 32);
  // Lane 8 holds bytes 64..71 little-endian, so 0x01 lands on byte 64. The top bit of lane 16 is
  // byte 135, the last byte of the rate.
  state[8] = 0x01;                    // padding start right after the 64 bytes
  state[16] = 0x8000000000000000ULL;  // padding end: last byte of the rate
  keccak_f1600(state);
  return squeeze(state);
}

}  // namespace zol

#include "base/keccak.h"

#include <bit>
#include <cstring>

namespace zol {
namespace {

constexpr std::size_t kRate = 136;  // bytes absorbed per permutation (1088 bits)

constexpr std::uint64_t kRoundConstants[24] = {
    0x0000000000000001ULL, 0x0000000000008082ULL, 0x800000000000808aULL,
    0x8000000080008000ULL, 0x000000000000808bULL, 0x0000000080000001ULL,
    0x8000000080008081ULL, 0x8000000000008009ULL, 0x000000000000008aULL,
    0x0000000000000088ULL, 0x0000000080008009ULL, 0x000000008000000aULL,
    0x000000008000808bULL, 0x800000000000008bULL, 0x8000000000008089ULL,
    0x8000000000008003ULL, 0x8000000000008002ULL, 0x8000000000000080ULL,
    0x000000000000800aULL, 0x800000008000000aULL, 0x8000000080008081ULL,
    0x8000000000008080ULL, 0x0000000080000001ULL, 0x8000000080008008ULL,
};

// The rho rotation and pi destination of each lane, visited along the pi
// cycle that starts at lane 1.
constexpr int kRho[24] = {1,  3,  6,  10, 15, 21, 28, 36, 45, 55, 2,  14,
                          27, 41, 56, 8,  25, 43, 62, 18, 39, 61, 20, 44};
constexpr int kPi[24] = {10, 7,  11, 17, 18, 3, 5,  16, 8,  21, 24, 4,
                         15, 23, 19, 13, 12, 2, 20, 14, 22, 9,  6,  1};

static_assert(std::endian::native == std::endian::little,
              "lanes are loaded with memcpy; a big-endian host needs byte swaps");

void keccak_f1600(std::uint64_t state[25]) {
  for (int round = 0; round < 24; ++round) {
    std::uint64_t c[5];
#pragma GCC unroll 5
    for (int x = 0; x < 5; ++x)
      c[x] = state[x] ^ state[x + 5] ^ state[x + 10] ^ state[x + 15] ^ state[x + 20];
#pragma GCC unroll 5
    for (int x = 0; x < 5; ++x) {
      const std::uint64_t d = c[(x + 4) % 5] ^ std::rotl(c[(x + 1) % 5], 1);
#pragma GCC unroll 5
      for (int y = 0; y < 25; y += 5) state[y + x] ^= d;
    }
    std::uint64_t carried = state[1];
#pragma GCC unroll 24
    for (int i = 0; i < 24; ++i) {
      const int to = kPi[i];
      const std::uint64_t next = state[to];
      state[to] = std::rotl(carried, kRho[i]);
      carried = next;
    }
#pragma GCC unroll 5
    for (int y = 0; y < 25; y += 5) {
      const std::uint64_t a0 = state[y], a1 = state[y + 1], a2 = state[y + 2],
                          a3 = state[y + 3], a4 = state[y + 4];
      state[y] = a0 ^ (~a1 & a2);
      state[y + 1] = a1 ^ (~a2 & a3);
      state[y + 2] = a2 ^ (~a3 & a4);
      state[y + 3] = a3 ^ (~a4 & a0);
      state[y + 4] = a4 ^ (~a0 & a1);
    }
    state[0] ^= kRoundConstants[round];
  }
}

void absorb_block(std::uint64_t state[25], const std::uint8_t* block) {
  for (std::size_t i = 0; i < kRate / 8; ++i) {
    std::uint64_t lane;
    std::memcpy(&lane, block + 8 * i, 8);
    state[i] ^= lane;
  }
  keccak_f1600(state);
}

Digest256 squeeze(const std::uint64_t state[25]) {
  Digest256 out;
  std::memcpy(out.data(), state, out.size());
  return out;
}

}  // namespace

Digest256 keccak256(std::span<const std::uint8_t> data) {
  std::uint64_t state[25] = {};
  const std::uint8_t* p = data.data();
  std::size_t left = data.size();
  for (; left >= kRate; left -= kRate, p += kRate) absorb_block(state, p);

  std::uint8_t last[kRate] = {};
  if (left != 0) std::memcpy(last, p, left);
  last[left] ^= 0x01;
  last[kRate - 1] ^= 0x80;
  absorb_block(state, last);
  return squeeze(state);
}

Digest256 keccak256_concat(const std::array<std::uint8_t, 32>& left,
                           const std::array<std::uint8_t, 32>& right) {
  std::uint64_t state[25] = {};
  std::memcpy(state, left.data(), 32);
  std::memcpy(state + 4, right.data(), 32);
  state[8] = 0x01;                    // padding start right after the 64 bytes
  state[16] = 0x8000000000000000ULL;  // padding end: last byte of the rate
  keccak_f1600(state);
  return squeeze(state);
}

}  // namespace zol

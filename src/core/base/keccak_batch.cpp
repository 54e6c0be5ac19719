// Keccak-256 of up to eight independent messages at once.
//
// With AVX-512, each of the 25 state lanes is one 512-bit register holding
// that lane of eight states, so one pass of the permutation's instructions
// permutes eight states: the rotations are single instructions (vprolq) and
// theta's parities and chi are three-input logic (vpternlogq). Messages are
// read into the lanes with gathers and the digests written out with
// scatters, from and to wherever the caller keeps them. Without AVX-512 the
// messages are hashed one after another.
#include <immintrin.h>

#include <cstring>

#include "base/detail/keccak_constants.h"
#include "base/internal_error.h"
#include "base/keccak.h"

namespace zol {
namespace {

using detail::kKeccakRate;
constexpr std::size_t kRateLanes = kKeccakRate / 8;

#define ZOL_AVX512 [[gnu::target("avx512f")]]

ZOL_AVX512 inline __m512i xor3(__m512i a, __m512i b, __m512i c) {
  return _mm512_ternarylogic_epi64(a, b, c, 0x96);
}
// chi: a ^ (~b & c).
ZOL_AVX512 inline __m512i chi(__m512i a, __m512i b, __m512i c) {
  return _mm512_ternarylogic_epi64(a, b, c, 0xd2);
}
// The zero-masking form with every lane selected: the plain one starts from
// an undefined register, which g++ 12 reports as uninitialised.
template <int kBits>
ZOL_AVX512 inline __m512i rotl(__m512i x) {
  return _mm512_maskz_rol_epi64(__mmask8(0xff), x, kBits);
}

// The permutation of eight states, step for step the one of keccak.cpp.
ZOL_AVX512 void keccak_f1600_x8(__m512i (&a)[25]) {
  for (int round = 0; round < 24; ++round) {
    const __m512i c0 = xor3(xor3(a[0], a[5], a[10]), a[15], a[20]);
    const __m512i c1 = xor3(xor3(a[1], a[6], a[11]), a[16], a[21]);
    const __m512i c2 = xor3(xor3(a[2], a[7], a[12]), a[17], a[22]);
    const __m512i c3 = xor3(xor3(a[3], a[8], a[13]), a[18], a[23]);
    const __m512i c4 = xor3(xor3(a[4], a[9], a[14]), a[19], a[24]);
    const __m512i d0 = _mm512_xor_si512(c4, rotl<1>(c1));
    const __m512i d1 = _mm512_xor_si512(c0, rotl<1>(c2));
    const __m512i d2 = _mm512_xor_si512(c1, rotl<1>(c3));
    const __m512i d3 = _mm512_xor_si512(c2, rotl<1>(c4));
    const __m512i d4 = _mm512_xor_si512(c3, rotl<1>(c0));
    const __m512i b00 = _mm512_xor_si512(a[0], d0);
    const __m512i b16 = rotl<36>(_mm512_xor_si512(a[5], d0));
    const __m512i b07 = rotl<3>(_mm512_xor_si512(a[10], d0));
    const __m512i b23 = rotl<41>(_mm512_xor_si512(a[15], d0));
    const __m512i b14 = rotl<18>(_mm512_xor_si512(a[20], d0));
    const __m512i b10 = rotl<1>(_mm512_xor_si512(a[1], d1));
    const __m512i b01 = rotl<44>(_mm512_xor_si512(a[6], d1));
    const __m512i b17 = rotl<10>(_mm512_xor_si512(a[11], d1));
    const __m512i b08 = rotl<45>(_mm512_xor_si512(a[16], d1));
    const __m512i b24 = rotl<2>(_mm512_xor_si512(a[21], d1));
    const __m512i b20 = rotl<62>(_mm512_xor_si512(a[2], d2));
    const __m512i b11 = rotl<6>(_mm512_xor_si512(a[7], d2));
    const __m512i b02 = rotl<43>(_mm512_xor_si512(a[12], d2));
    const __m512i b18 = rotl<15>(_mm512_xor_si512(a[17], d2));
    const __m512i b09 = rotl<61>(_mm512_xor_si512(a[22], d2));
    const __m512i b05 = rotl<28>(_mm512_xor_si512(a[3], d3));
    const __m512i b21 = rotl<55>(_mm512_xor_si512(a[8], d3));
    const __m512i b12 = rotl<25>(_mm512_xor_si512(a[13], d3));
    const __m512i b03 = rotl<21>(_mm512_xor_si512(a[18], d3));
    const __m512i b19 = rotl<56>(_mm512_xor_si512(a[23], d3));
    const __m512i b15 = rotl<27>(_mm512_xor_si512(a[4], d4));
    const __m512i b06 = rotl<20>(_mm512_xor_si512(a[9], d4));
    const __m512i b22 = rotl<39>(_mm512_xor_si512(a[14], d4));
    const __m512i b13 = rotl<8>(_mm512_xor_si512(a[19], d4));
    const __m512i b04 = rotl<14>(_mm512_xor_si512(a[24], d4));
    a[0] = chi(b00, b01, b02);
    a[1] = chi(b01, b02, b03);
    a[2] = chi(b02, b03, b04);
    a[3] = chi(b03, b04, b00);
    a[4] = chi(b04, b00, b01);
    a[5] = chi(b05, b06, b07);
    a[6] = chi(b06, b07, b08);
    a[7] = chi(b07, b08, b09);
    a[8] = chi(b08, b09, b05);
    a[9] = chi(b09, b05, b06);
    a[10] = chi(b10, b11, b12);
    a[11] = chi(b11, b12, b13);
    a[12] = chi(b12, b13, b14);
    a[13] = chi(b13, b14, b10);
    a[14] = chi(b14, b10, b11);
    a[15] = chi(b15, b16, b17);
    a[16] = chi(b16, b17, b18);
    a[17] = chi(b17, b18, b19);
    a[18] = chi(b18, b19, b15);
    a[19] = chi(b19, b15, b16);
    a[20] = chi(b20, b21, b22);
    a[21] = chi(b21, b22, b23);
    a[22] = chi(b22, b23, b24);
    a[23] = chi(b23, b24, b20);
    a[24] = chi(b24, b20, b21);
    a[0] = _mm512_xor_si512(
        a[0], _mm512_set1_epi64(std::int64_t(detail::kKeccakRoundConstants[round])));
  }
}

// Addresses: the eight byte addresses a gather or scatter reaches, one per
// message. A batch of fewer than eight repeats its first message in the
// lanes it does not use; their digests are not written out.
struct Addresses {
  alignas(64) std::int64_t at[8];
  std::size_t count;
};

ZOL_AVX512 inline __m512i addresses_plus(const Addresses& base, std::size_t offset) {
  return _mm512_add_epi64(_mm512_load_si512(base.at), _mm512_set1_epi64(std::int64_t(offset)));
}
// gather loads the eight words at base + index[i]: the masked form with
// every lane selected, for the reason rotl gives.
ZOL_AVX512 inline __m512i gather(__m512i index, const void* base) {
  return _mm512_mask_i64gather_epi64(_mm512_setzero_si512(), __mmask8(0xff), index, base, 1);
}
ZOL_AVX512 inline __m512i gather_lane(const Addresses& base, std::size_t offset) {
  return gather(addresses_plus(base, offset), nullptr);
}

ZOL_AVX512 void squeeze_x8(const __m512i (&state)[25], const Addresses& out) {
  const __mmask8 used = __mmask8((1u << out.count) - 1);
  for (std::size_t lane = 0; lane < 4; ++lane)
    _mm512_mask_i64scatter_epi64(nullptr, used, addresses_plus(out, 8 * lane), state[lane], 1);
}

template <class Pointer>
Addresses addresses_of(std::size_t count, Pointer const* pointers) {
  Addresses a{};
  a.count = count;
  for (std::size_t i = 0; i < 8; ++i)
    a.at[i] = std::int64_t(reinterpret_cast<std::uintptr_t>(pointers[i < count ? i : 0]));
  return a;
}

ZOL_AVX512 void concat_x8(std::size_t count, const Digest256* const* left,
                          const Digest256* const* right, Digest256* const* out) {
  const Addresses lefts = addresses_of(count, left);
  const Addresses rights = addresses_of(count, right);
  __m512i state[25];
  for (std::size_t lane = 0; lane < 4; ++lane) {
    state[lane] = gather_lane(lefts, 8 * lane);
    state[4 + lane] = gather_lane(rights, 8 * lane);
  }
  for (std::size_t lane = 8; lane < 25; ++lane) state[lane] = _mm512_setzero_si512();
  state[8] = _mm512_set1_epi64(0x01);                              // padding start
  state[16] = _mm512_set1_epi64(std::int64_t(0x8000000000000000ULL));  // padding end
  keccak_f1600_x8(state);
  squeeze_x8(state, addresses_of(count, out));
}

ZOL_AVX512 void hash_x8(std::size_t count, const std::uint8_t* const* data, std::size_t length,
                        Digest256* const* out) {
  const Addresses messages = addresses_of(count, data);
  __m512i state[25];
  for (__m512i& lane : state) lane = _mm512_setzero_si512();
  std::size_t offset = 0;
  for (; length - offset >= kKeccakRate; offset += kKeccakRate) {
    for (std::size_t lane = 0; lane < kRateLanes; ++lane)
      state[lane] = _mm512_xor_si512(state[lane], gather_lane(messages, offset + 8 * lane));
    keccak_f1600_x8(state);
  }
  // The last, padded block of each message, copied out first: the
  // messages' memory ends where they do.
  alignas(64) std::uint8_t last[8][kKeccakRate];
  const std::size_t left = length - offset;
  for (std::size_t i = 0; i < 8; ++i) {
    std::memset(last[i], 0, kKeccakRate);
    if (left != 0) std::memcpy(last[i], data[i < count ? i : 0] + offset, left);
    last[i][left] ^= 0x01;
    last[i][kKeccakRate - 1] ^= 0x80;
  }
  constexpr auto kRow = std::int64_t(kKeccakRate);
  const __m512i rows =
      _mm512_set_epi64(7 * kRow, 6 * kRow, 5 * kRow, 4 * kRow, 3 * kRow, 2 * kRow, kRow, 0);
  for (std::size_t lane = 0; lane < kRateLanes; ++lane)
    state[lane] = _mm512_xor_si512(
        state[lane], gather(rows, &last[0][8 * lane]));
  keccak_f1600_x8(state);
  squeeze_x8(state, addresses_of(count, out));
}

#undef ZOL_AVX512

bool has_avx512() {
  static const bool available = __builtin_cpu_supports("avx512f");
  return available;
}

}  // namespace

void keccak256_concat_batch(std::size_t count, const Digest256* const* left,
                            const Digest256* const* right, Digest256* const* out) {
  internal_check(count <= kKeccakBatch, "a Keccak batch holds at most eight messages");
  if (count == 0) return;
  if (count > 1 && has_avx512()) return concat_x8(count, left, right, out);
  for (std::size_t i = 0; i < count; ++i) *out[i] = keccak256_concat(*left[i], *right[i]);
}

void keccak256_batch(std::size_t count, const std::uint8_t* const* data, std::size_t length,
                     Digest256* const* out) {
  internal_check(count <= kKeccakBatch, "a Keccak batch holds at most eight messages");
  if (count == 0) return;
  if (count > 1 && has_avx512()) return hash_x8(count, data, length, out);
  for (std::size_t i = 0; i < count; ++i) *out[i] = keccak256({data[i], length});
}

}  // namespace zol

/*
 * Computes SipHash-1-3 incrementally: write() packs bytes little-endian into a pending word and
 * compresses each full one with a single round, while finish() rounds on copies, so the hasher
 * stays usable afterwards. SipState binds references to four state words so one round body serves
 * both the fields and finish's locals.
 */
#include "base/siphash.h"

#include <bit>

namespace zol {
namespace {

struct SipState {
  std::uint64_t& v0;
  std::uint64_t& v1;
  std::uint64_t& v2;
  std::uint64_t& v3;

  void round() {
    v0 += v1; v1 = std::rotl(v1, 13); v1 ^= v0; v0 = std::rotl(v0, 32);
    v2 += v3; v3 = std::rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = std::rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = std::rotl(v1, 17); v1 ^= v2; v2 = std::rotl(v2, 32);
  }
};

}  // namespace

SipHasher13::SipHasher13(std::uint64_t k0, std::uint64_t k1)
    : v0_(k0 ^ 0x736f6d6570736575ULL),
      v1_(k1 ^ 0x646f72616e646f6dULL),
      v2_(k0 ^ 0x6c7967656e657261ULL),
      v3_(k1 ^ 0x7465646279746573ULL) {}

// One round per word, hence the 1 in SipHash-1-3.
void SipHasher13::compress(std::uint64_t word) {
  v3_ ^= word;
  SipState{v0_, v1_, v2_, v3_}.round();
  v0_ ^= word;
}

void SipHasher13::write(std::span<const std::uint8_t> bytes) {
  total_len_ += bytes.size();
  for (std::uint8_t b : bytes) {
    // Byte k of a word lands at bits 8k: bytes 01 02 give 0x0201.
    tail_ |= std::uint64_t(b) << (8 * tail_len_);
    if (++tail_len_ == 8) {
      compress(tail_);
      tail_ = 0;
      tail_len_ = 0;
    }
  }
}

void SipHasher13::write_u64(std::uint64_t v) {
  std::uint8_t le[8];
  for (int i = 0; i < 8; ++i) le[i] = std::uint8_t(v >> (8 * i));
  write(le);
}

std::uint64_t SipHasher13::finish() const {
  std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
  SipState s{v0, v1, v2, v3};
  // Top byte holds the length's low 8 bits: 10 bytes written give 0x0A there.
  const std::uint64_t last = tail_ | (total_len_ << 56);
  v3 ^= last;
  s.round();
  v0 ^= last;
  v2 ^= 0xff;
  s.round();
  s.round();
  s.round();
  return v0 ^ v1 ^ v2 ^ v3;
}

std::uint64_t siphash13(std::span<const std::uint8_t> bytes, std::uint64_t k0,
                        std::uint64_t k1) {
  SipHasher13 hasher(k0, k1);
  hasher.write(bytes);
  return hasher.finish();
}

}  // namespace zol

// SipHash-1-3: one compression round per 8-byte word, three finalisation
// rounds. Record hashes are SipHash-1-3 under the all-zero key of the
// concatenation of the fields' hash inputs, so the hasher is incremental:
// any split of the same bytes into write() calls gives the same result.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zol {

class SipHasher13 {
 public:
  // A hasher under the 128-bit key (k0, k1); record hashes use (0, 0).
  explicit SipHasher13(std::uint64_t k0 = 0, std::uint64_t k1 = 0);

  void write(std::span<const std::uint8_t> bytes);
  void write(std::string_view bytes) {
    write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  }
  void write_u8(std::uint8_t v) { write(std::span<const std::uint8_t>(&v, 1)); }
  // write_u64 writes the 8 little-endian bytes of `v`.
  void write_u64(std::uint64_t v);

  // finish returns the hash of everything written; the hasher is unchanged.
  std::uint64_t finish() const;

 private:
  void compress(std::uint64_t word);

  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;        // pending bytes, little-endian, tail_len_ of them
  unsigned tail_len_ = 0;         // 0..7
  std::uint64_t total_len_ = 0;   // bytes written so far
};

// siphash13 is the one-shot form.
std::uint64_t siphash13(std::span<const std::uint8_t> bytes, std::uint64_t k0 = 0,
                        std::uint64_t k1 = 0);

}  // namespace zol

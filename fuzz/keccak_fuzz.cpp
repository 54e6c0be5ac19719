// Keccak-256, one message at a time and in batches, against a reference
// written from the definition of Keccak-f[1600]: round constants from the
// LFSR, rotation offsets from the (t+1)(t+2)/2 rule, lanes addressed as
// A[x][y], no unrolling. The reference is checked against published
// digests before the first input.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "base/keccak.h"
#include "fuzz_check.h"

namespace {

using zol::fuzz::require;

// rc_bit is bit t of the output of the LFSR x^8 + x^6 + x^5 + x^4 + 1.
bool rc_bit(unsigned t) {
  if (t % 255 == 0) return true;
  unsigned r = 1;  // bit k is R[k]
  for (unsigned i = 1; i <= t % 255; ++i) {
    r <<= 1;
    const unsigned r8 = (r >> 8) & 1;
    r ^= r8 | r8 << 4 | r8 << 5 | r8 << 6;
    r &= 0xff;
  }
  return (r & 1) != 0;
}

struct Tables {
  std::uint64_t round_constant[24]{};
  unsigned rotation[5][5]{};  // [x][y]
};

Tables make_tables() {
  Tables t;
  for (unsigned round = 0; round < 24; ++round)
    for (unsigned j = 0; j <= 6; ++j)
      if (rc_bit(j + 7 * round)) t.round_constant[round] |= std::uint64_t(1) << ((1u << j) - 1);
  unsigned x = 1, y = 0;
  for (unsigned step = 0; step < 24; ++step) {
    t.rotation[x][y] = ((step + 1) * (step + 2) / 2) % 64;
    const unsigned nx = y, ny = (2 * x + 3 * y) % 5;
    x = nx;
    y = ny;
  }
  return t;
}

const Tables kTables = make_tables();

std::uint64_t rotate(std::uint64_t v, unsigned n) {
  return n == 0 ? v : (v << n) | (v >> (64 - n));
}

void permute(std::uint64_t a[5][5]) {
  for (unsigned round = 0; round < 24; ++round) {
    std::uint64_t c[5], d[5], b[5][5];
    for (unsigned x = 0; x < 5; ++x) c[x] = a[x][0] ^ a[x][1] ^ a[x][2] ^ a[x][3] ^ a[x][4];
    for (unsigned x = 0; x < 5; ++x) d[x] = c[(x + 4) % 5] ^ rotate(c[(x + 1) % 5], 1);
    for (unsigned x = 0; x < 5; ++x)
      for (unsigned y = 0; y < 5; ++y) a[x][y] ^= d[x];
    for (unsigned x = 0; x < 5; ++x)
      for (unsigned y = 0; y < 5; ++y)
        b[y][(2 * x + 3 * y) % 5] = rotate(a[x][y], kTables.rotation[x][y]);
    for (unsigned x = 0; x < 5; ++x)
      for (unsigned y = 0; y < 5; ++y) a[x][y] = b[x][y] ^ (~b[(x + 1) % 5][y] & b[(x + 2) % 5][y]);
    a[0][0] ^= kTables.round_constant[round];
  }
}

// reference_keccak256: rate 136 bytes, original Keccak padding 0x01 .. 0x80.
std::array<std::uint8_t, 32> reference_keccak256(std::span<const std::uint8_t> data) {
  constexpr std::size_t kRate = 136;
  std::uint64_t a[5][5] = {};
  const auto absorb_byte = [&a](std::size_t i, std::uint8_t byte) {
    const std::size_t lane = i / 8;
    a[lane % 5][lane / 5] ^= std::uint64_t(byte) << (8 * (i % 8));
  };
  std::size_t at = 0;
  for (std::uint8_t byte : data) {
    absorb_byte(at++, byte);
    if (at == kRate) {
      permute(a);
      at = 0;
    }
  }
  absorb_byte(at, 0x01);
  absorb_byte(kRate - 1, 0x80);
  permute(a);
  std::array<std::uint8_t, 32> out{};
  for (std::size_t i = 0; i < 32; ++i) {
    const std::size_t lane = i / 8;
    out[i] = std::uint8_t(a[lane % 5][lane / 5] >> (8 * (i % 8)));
  }
  return out;
}

std::array<std::uint8_t, 32> from_hex(const char* text) {
  std::array<std::uint8_t, 32> out{};
  for (std::size_t i = 0; i < 32; ++i) {
    const auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    out[i] = std::uint8_t(nibble(text[2 * i]) << 4 | nibble(text[2 * i + 1]));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Published digests: the empty message and "abc".
  require(reference_keccak256({}) ==
              from_hex("c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470"),
          "reference digest of the empty message");
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  require(reference_keccak256(abc) ==
              from_hex("4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45"),
          "reference digest of \"abc\"");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  const std::array<std::uint8_t, 32> expected = reference_keccak256(input);
  require(zol::keccak256(input) == expected, "keccak256 equals the reference");
  if (size >= 64) {
    // The tree's node hash: two words hashed as one 64-byte message.
    std::array<std::uint8_t, 32> left, right;
    std::memcpy(left.data(), data, 32);
    std::memcpy(right.data(), data + 32, 32);
    require(zol::keccak256_concat(left, right) == reference_keccak256(input.first(64)),
            "keccak256_concat equals the digest of the 64 bytes");
  }
  // The batch forms: the input cut into 1 to 8 messages of one length (the
  // first byte picks how many), each against the reference.
  const std::size_t count = size == 0 ? 0 : 1 + data[0] % zol::kKeccakBatch;
  if (count != 0) {
    const std::size_t length = size / count;
    const std::uint8_t* messages[zol::kKeccakBatch];
    zol::Digest256 digests[zol::kKeccakBatch];
    zol::Digest256* out[zol::kKeccakBatch];
    for (std::size_t i = 0; i < count; ++i) {
      messages[i] = data + i * length;
      out[i] = &digests[i];
    }
    zol::keccak256_batch(count, messages, length, out);
    for (std::size_t i = 0; i < count; ++i)
      require(digests[i] == reference_keccak256(input.subspan(i * length, length)),
              "keccak256_batch equals the reference for each message");
    if (length >= 64) {
      zol::Digest256 lefts[zol::kKeccakBatch], rights[zol::kKeccakBatch];
      const zol::Digest256* left_of[zol::kKeccakBatch];
      const zol::Digest256* right_of[zol::kKeccakBatch];
      for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(lefts[i].data(), messages[i], 32);
        std::memcpy(rights[i].data(), messages[i] + 32, 32);
        left_of[i] = &lefts[i];
        right_of[i] = &rights[i];
      }
      zol::keccak256_concat_batch(count, left_of, right_of, out);
      for (std::size_t i = 0; i < count; ++i)
        require(digests[i] == reference_keccak256(input.subspan(i * length, 64)),
                "keccak256_concat_batch equals the digest of each message's 64 bytes");
    }
  }
  return 0;
}

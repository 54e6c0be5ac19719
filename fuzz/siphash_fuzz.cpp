// SipHash-1-3 against a reference written from the SipHash paper, with the
// numbers of compression and finalisation rounds as parameters. The
// reference is checked as SipHash-2-4 against the paper's test vector before
// the first input; the record hasher must then agree with it as SipHash-1-3
// for every key, message and split of the message into writes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/siphash.h"
#include "fuzz_check.h"

namespace {

using zol::fuzz::require;

std::uint64_t rotl(std::uint64_t x, unsigned b) { return (x << b) | (x >> (64 - b)); }

std::uint64_t reference_siphash(unsigned c_rounds, unsigned d_rounds,
                                std::span<const std::uint8_t> message, std::uint64_t k0,
                                std::uint64_t k1) {
  std::uint64_t v[4] = {k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL,
                        k0 ^ 0x6c7967656e657261ULL, k1 ^ 0x7465646279746573ULL};
  const auto sip_round = [&v] {
    v[0] += v[1]; v[1] = rotl(v[1], 13); v[1] ^= v[0]; v[0] = rotl(v[0], 32);
    v[2] += v[3]; v[3] = rotl(v[3], 16); v[3] ^= v[2];
    v[0] += v[3]; v[3] = rotl(v[3], 21); v[3] ^= v[0];
    v[2] += v[1]; v[1] = rotl(v[1], 17); v[1] ^= v[2]; v[2] = rotl(v[2], 32);
  };
  const auto absorb = [&](std::uint64_t m) {
    v[3] ^= m;
    for (unsigned i = 0; i < c_rounds; ++i) sip_round();
    v[0] ^= m;
  };
  const std::size_t whole = message.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    std::uint64_t m = 0;
    for (unsigned j = 0; j < 8; ++j) m |= std::uint64_t(message[i + j]) << (8 * j);
    absorb(m);
  }
  std::uint64_t last = std::uint64_t(message.size() & 0xff) << 56;
  for (std::size_t j = whole; j < message.size(); ++j)
    last |= std::uint64_t(message[j]) << (8 * (j - whole));
  absorb(last);
  v[2] ^= 0xff;
  for (unsigned i = 0; i < d_rounds; ++i) sip_round();
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The paper's vector: key 00..0f, message 00..0e, SipHash-2-4.
  std::uint8_t message[15];
  for (std::uint8_t i = 0; i < 15; ++i) message[i] = i;
  require(reference_siphash(2, 4, message, 0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL) ==
              0xa129ca6149be45e5ULL,
          "reference SipHash-2-4 test vector");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto k0 = input.ConsumeIntegral<std::uint64_t>();
  const auto k1 = input.ConsumeIntegral<std::uint64_t>();
  // Up to 8 split points, each a length of the next write.
  std::vector<std::size_t> writes;
  const auto split_count = input.ConsumeIntegralInRange<unsigned>(0, 8);
  for (unsigned i = 0; i < split_count; ++i)
    writes.push_back(input.ConsumeIntegralInRange<std::size_t>(0, 24));
  const std::vector<std::uint8_t> message = input.ConsumeRemainingBytes<std::uint8_t>();

  const std::uint64_t expected = reference_siphash(1, 3, message, k0, k1);
  require(zol::siphash13(message, k0, k1) == expected, "siphash13 equals the reference");

  zol::SipHasher13 hasher(k0, k1);
  std::span<const std::uint8_t> rest(message);
  for (std::size_t n : writes) {
    n = std::min(n, rest.size());
    if (n == 1) {
      hasher.write_u8(rest[0]);
    } else {
      hasher.write(rest.first(n));
    }
    rest = rest.subspan(n);
  }
  hasher.write(rest);
  require(hasher.finish() == expected, "split writes hash like one write");
  require(hasher.finish() == expected, "finish leaves the hasher unchanged");

  if (message.size() >= 8) {
    // write_u64 writes the 8 little-endian bytes.
    std::uint64_t word = 0;
    for (unsigned j = 0; j < 8; ++j) word |= std::uint64_t(message[j]) << (8 * j);
    zol::SipHasher13 by_word(k0, k1);
    by_word.write_u64(word);
    by_word.write(std::span<const std::uint8_t>(message).subspan(8));
    require(by_word.finish() == expected, "write_u64 writes little-endian bytes");
  }
  return 0;
}

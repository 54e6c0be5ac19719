// Keccak-256 as Ethereum uses it: the original Keccak padding (0x01 ... 0x80),
// not the SHA3-256 padding (0x06 ... 0x80).
//
// One-shot over caller memory; no allocation, no heap state. The sparse
// Merkle tree calls this millions of times on 64-byte inputs, so the common
// single-block case (input shorter than 136 bytes) runs one permutation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zol {

using Digest256 = std::array<std::uint8_t, 32>;

// keccak256 returns the 32-byte Keccak-256 digest of `data`.
Digest256 keccak256(std::span<const std::uint8_t> data);

// keccak256_concat hashes `left` followed by `right` (32 bytes each) without
// building the 64-byte message in memory first.
Digest256 keccak256_concat(const std::array<std::uint8_t, 32>& left,
                           const std::array<std::uint8_t, 32>& right);

// The batch forms hash up to kKeccakBatch independent messages in one call,
// each as its one-message form would. Where the processor has AVX-512 the
// eight permutations run side by side, several times the throughput of one
// at a time; elsewhere the messages are hashed in turn. A digest may be
// written over its own message (not over another of the batch).
inline constexpr std::size_t kKeccakBatch = 8;

// keccak256_concat_batch sets *out[i] = keccak256_concat(*left[i],
// *right[i]) for each i < count (at most kKeccakBatch).
void keccak256_concat_batch(std::size_t count, const Digest256* const* left,
                            const Digest256* const* right, Digest256* const* out);

// keccak256_batch sets *out[i] = keccak256 of the `length` bytes at data[i]
// for each i < count (at most kKeccakBatch): messages of one length.
void keccak256_batch(std::size_t count, const std::uint8_t* const* data, std::size_t length,
                     Digest256* const* out);

}  // namespace zol

// Encoding and decoding of the 32-byte verified-state keys.
//
// Layouts (byte ranges inclusive; every key zero-filled to 32 bytes):
//   TraderKey 1 | address 1-21              StatsKey 7 | address 1-21
//   StrategyKey 2 | address 1-21 | hash 22-25
//   PositionKey 3 | symbol 1-6 | address 7-27 | hash 28-31
//   BookOrderKey 4 | symbol 1-6 | order hash 7-31
//   PriceKey 5 | symbol 1-6 | index price hash 7-31
//   InsuranceFundKey 6 | name 1-31         SignerKey 8 | address 1-21
//   SpecsKey 9 | 0 | payload 2-31           InsuranceFundContributionKey 10 | address 1-21
//   EpochMetadataKey 11 | epoch id 1-8 big-endian
//   TradableProductKey 12 | payload 1-31
// Encoding never fails. Each decoder checks in a fixed order and returns an
// `Other` error with the message of the first failed check; nothing is
// partially decoded.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "base/error.h"
#include "base/h256.h"
#include "keys/key_records.h"

namespace zol::keys {

H256 encode_key(const TraderKey& key);
H256 encode_key(const StrategyKey& key);
H256 encode_key(const PositionKey& key);
H256 encode_key(const BookOrderKey& key);
H256 encode_key(const PriceKey& key);
H256 encode_key(const InsuranceFundKey& key);
H256 encode_key(const StatsKey& key);
H256 encode_key(const SignerKey& key);
H256 encode_key(const InsuranceFundContributionKey& key);
H256 encode_key(const EpochMetadataKey& key);

// decode_key<K> reads a key of type K. Messages, per key, in check order:
//   TraderKey, SignerKey, InsuranceFundContributionKey: see decode_bytes21_key.
//   StrategyKey: "Expected a strategy key, got B"; "Expected only zeroes to
//     remain after extracting the trader address" (bytes 26-31).
//   PositionKey / BookOrderKey / PriceKey: "Expected a position key, got B" /
//     "... book order key ..." / "... price key ..."; then the symbol in bytes
//     1-6 must unpack (primitives::unpack_product_symbol's errors).
//   InsuranceFundKey: "Expected an insurance fund key, got B"; the other
//     bytes are not examined and the result is always the one fund key.
//   StatsKey: "Expected a stats key, got B"; zero tail 22-31 as above.
//   EpochMetadataKey: "Expected a EpochMetadata key, got B"; "Expected only
//     zeroes to remain after extracting the epoch ID" (bytes 9-31).
// B is the offending byte in decimal.
template <class K>
[[nodiscard]] Result<K> decode_key(const H256& key);

template <> Result<TraderKey> decode_key<TraderKey>(const H256& key);
template <> Result<StrategyKey> decode_key<StrategyKey>(const H256& key);
template <> Result<PositionKey> decode_key<PositionKey>(const H256& key);
template <> Result<BookOrderKey> decode_key<BookOrderKey>(const H256& key);
template <> Result<PriceKey> decode_key<PriceKey>(const H256& key);
template <> Result<InsuranceFundKey> decode_key<InsuranceFundKey>(const H256& key);
template <> Result<StatsKey> decode_key<StatsKey>(const H256& key);
template <> Result<SignerKey> decode_key<SignerKey>(const H256& key);
template <> Result<InsuranceFundContributionKey>
decode_key<InsuranceFundContributionKey>(const H256& key);
template <> Result<EpochMetadataKey> decode_key<EpochMetadataKey>(const H256& key);

// decode_bytes21_key returns the trader address in bytes 1-21. Errors:
// "Expected discriminant D, got B"; "Expected only zeroes to remain after
// extracting the trader address" (bytes 22-31).
[[nodiscard]] Result<TraderAddress> decode_bytes21_key(const H256& key, std::uint8_t discriminant);

// --- frames of the specs and tradable-product keys -------------------------

// Payload widths the two decoders read.
inline constexpr std::size_t kSpecsKeyPayloadBytes = 30;
inline constexpr std::size_t kTradableProductKeyPayloadBytes = 31;

// encode_specs_key_frame returns 9, 0, then `payload`, zero-filled or cut
// to 32 bytes.
H256 encode_specs_key_frame(std::span<const std::uint8_t> payload);

// check_specs_key_frame returns bytes 2-31. Errors: "Expected a specs key,
// got B"; "Expected the Ethereum chain discriminant, got B" (byte 1).
[[nodiscard]] Result<std::array<std::uint8_t, kSpecsKeyPayloadBytes>> check_specs_key_frame(
    const H256& key);

// encode_tradable_product_key_frame returns 12, then `payload`, zero-filled
// or cut to 32 bytes.
H256 encode_tradable_product_key_frame(std::span<const std::uint8_t> payload);

// check_tradable_product_key_frame returns bytes 1-31. Error: "Expected a
// tradable product key, got B".
[[nodiscard]] Result<std::array<std::uint8_t, kTradableProductKeyPayloadBytes>>
check_tradable_product_key_frame(const H256& key);

}  // namespace zol::keys

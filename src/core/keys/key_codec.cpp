/*
 * Converts each verified-state key record to and from its 32-byte H256 form. Encoding uses
 * KeyWriter: it puts the discriminant at byte 0, then appends the record's fields in layout order
 * into a zeroed buffer. Decoding first checks byte 0, then either validates the packed symbol or
 * requires a zero tail, and finally slices fixed ranges with take. Encoders and decoders share
 * offsets that are written out only as literals, so a change to a layout must touch both sides.
 */
#include "keys/key_codec.h"

#include <algorithm>
#include <string>

#include "base/log.h"
#include "keys/key_debug.h"

namespace zol::keys {
namespace {

// Writes fields into a zero-initialised key; writes past byte 31 are dropped.
class KeyWriter {
 public:
  explicit KeyWriter(Discriminant d) { put_byte(discriminant_byte(d)); }

  // Bytes past index 31 are silently dropped. pos_ keeps counting, so every later put is dropped
  // as well and no error is raised.
  KeyWriter& put_byte(std::uint8_t b) {
    if (pos_ < out_.bytes.size()) out_.bytes[pos_] = b;
    ++pos_;
    return *this;
  }
  KeyWriter& put(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) put_byte(b);
    return *this;
  }
  // Bytes that were never written stay zero. The decoders rely on this when they require zero
  // tails.
  H256 finish() const { return out_; }

 private:
  H256 out_{};
  std::size_t pos_ = 0;
};

// No bounds check, so the caller must keep first + N at or below 32; e.g. take<4>(key, 28) reads
// bytes 28-31.
template <std::size_t N>
std::array<std::uint8_t, N> take(const H256& key, std::size_t first) {
  std::array<std::uint8_t, N> out;
  std::copy_n(key.bytes.begin() + first, N, out.begin());
  return out;
}

// When first is 32 the range is empty and the result is true.
bool zero_from(const H256& key, std::size_t first) {
  return std::all_of(key.bytes.begin() + first, key.bytes.end(), [](auto b) { return b == 0; });
}

// The byte prints in decimal, e.g. "Expected a stats key, got 3".
[[gnu::cold]] Error got(std::string_view expected, std::uint8_t byte) {
  return Error::other(std::string(expected) + ", got " + std::to_string(byte));
}

constexpr std::string_view kAddressTail =
    "Expected only zeroes to remain after extracting the trader address";

bool has(const H256& key, Discriminant d) { return key.bytes[0] == discriminant_byte(d); }

// Reads and validates the packed symbol of bytes 1-6.
Result<ProductSymbol> symbol_at_1(const H256& key) {
  // The unpacked text serves only to validate the symbol and is thrown away; the packed bytes are
  // what gets returned.
  const ProductSymbol symbol{take<6>(key, 1)};
  if (auto text = primitives::unpack_product_symbol(symbol); !text)
    return std::unexpected(text.error());
  return symbol;
}

// Shared by the book order and price keys: symbol 1-6, hash 7-31.
template <class K>
Result<K> decode_symbol_hash_key(const H256& key, Discriminant d, std::string_view expected) {
  if (!has(key, d)) return std::unexpected(got(expected, key.bytes[0]));
  auto symbol = symbol_at_1(key);
  if (!symbol) return std::unexpected(symbol.error());
  // The 25 hash bytes 7-31 fill the rest of the key, so there is no tail to check.
  return K{*symbol, Bytes25{take<25>(key, 7)}};
}

}  // namespace

H256 encode_key(const TraderKey& key) {
  return KeyWriter(Discriminant::kTrader).put(key.inner.bytes).finish();
}

H256 encode_key(const StrategyKey& key) {
  // The address takes bytes 1-21 and the hash bytes 22-25. Bytes 26-31 stay zero, and
  // decode_key<StrategyKey> checks that they do.
  return KeyWriter(Discriminant::kStrategy)
      .put(key.trader_address.bytes)
      .put(key.strategy_id_hash.bytes)
      .finish();
}

H256 encode_key(const PositionKey& key) {
  // Symbol 6, address 21 and hash 4 bytes fill all of bytes 1-31. The decoder lists the same
  // fields in a different aggregate order.
  return KeyWriter(Discriminant::kPosition)
      .put(key.symbol.bytes)
      .put(key.trader_address.bytes)
      .put(key.strategy_id_hash.bytes)
      .finish();
}

H256 encode_key(const BookOrderKey& key) {
  return KeyWriter(Discriminant::kBookOrder).put(key.symbol.bytes).put(key.order_hash.bytes).finish();
}

H256 encode_key(const PriceKey& key) {
  return KeyWriter(Discriminant::kPrice)
      .put(key.symbol.bytes)
      .put(key.index_price_hash.bytes)
      .finish();
}

H256 encode_key(const InsuranceFundKey& key) {
  // The name occupies bytes 1-31, but decode_key<InsuranceFundKey> never reads it back.
  return KeyWriter(Discriminant::kInsuranceFund).put(key.name).finish();
}

H256 encode_key(const StatsKey& key) {
  return KeyWriter(Discriminant::kStats).put(key.trader.bytes).finish();
}

H256 encode_key(const SignerKey& key) {
  return KeyWriter(Discriminant::kSigner).put(key.inner.inner.bytes).finish();
}

H256 encode_key(const InsuranceFundContributionKey& key) {
  return KeyWriter(Discriminant::kInsuranceFundContribution).put(key.inner.inner.bytes).finish();
}

H256 encode_key(const EpochMetadataKey& key) {
  KeyWriter writer(Discriminant::kEpochMetadata);
  // Most significant byte first into bytes 1-8. For example, epoch_id 258 puts 1 in byte 7 and 2
  // in byte 8.
  for (int shift = 56; shift >= 0; shift -= 8) writer.put_byte(std::uint8_t(key.epoch_id >> shift));
  return writer.finish();
}

Result<TraderAddress> decode_bytes21_key(const H256& key, std::uint8_t discriminant) {
  // Takes the raw discriminant byte, so the message reads e.g. "Expected discriminant 8, got 1".
  if (key.bytes[0] != discriminant)
    return std::unexpected(got("Expected discriminant " + std::to_string(discriminant),
                               key.bytes[0]));
  if (!zero_from(key, 22)) return std::unexpected(Error::other(kAddressTail));
  return TraderAddress{take<21>(key, 1)};
}

template <>
Result<TraderKey> decode_key<TraderKey>(const H256& key) {
  auto address = decode_bytes21_key(key, discriminant_byte(Discriminant::kTrader));
  if (!address) return std::unexpected(address.error());
  return TraderKey{*address};
}

template <>
Result<StrategyKey> decode_key<StrategyKey>(const H256& key) {
  // Decoding sits on the tree's read path: build the text only when wanted.
  if (log::enabled(log::Level::kTrace))
    log::trace("Decoding strategy key ", zol::debug_form(key));
  if (!has(key, Discriminant::kStrategy))
    return std::unexpected(got("Expected a strategy key", key.bytes[0]));
  // The tail begins at 26 rather than 22 because the strategy hash sits in bytes 22-25.
  if (!zero_from(key, 26)) return std::unexpected(Error::other(kAddressTail));
  return StrategyKey{TraderAddress{take<21>(key, 1)}, StrategyIdHash{take<4>(key, 22)}};
}

template <>
Result<PositionKey> decode_key<PositionKey>(const H256& key) {
  if (!has(key, Discriminant::kPosition))
    return std::unexpected(got("Expected a position key", key.bytes[0]));
  // No zero-tail check is needed, because the position layout uses all 32 bytes.
  auto symbol = symbol_at_1(key);
  if (!symbol) return std::unexpected(symbol.error());
  return PositionKey{TraderAddress{take<21>(key, 7)}, StrategyIdHash{take<4>(key, 28)}, *symbol};
}

template <>
Result<BookOrderKey> decode_key<BookOrderKey>(const H256& key) {
  return decode_symbol_hash_key<BookOrderKey>(key, Discriminant::kBookOrder,
                                              "Expected a book order key");
}

template <>
Result<PriceKey> decode_key<PriceKey>(const H256& key) {
  return decode_symbol_hash_key<PriceKey>(key, Discriminant::kPrice, "Expected a price key");
}

template <>
Result<InsuranceFundKey> decode_key<InsuranceFundKey>(const H256& key) {
  if (!has(key, Discriminant::kInsuranceFund))
    return std::unexpected(got("Expected an insurance fund key", key.bytes[0]));
  // Any key whose byte 0 matches decodes to the same default key, whatever is in bytes 1-31.
  return InsuranceFundKey{};
}

template <>
Result<StatsKey> decode_key<StatsKey>(const H256& key) {
  if (!has(key, Discriminant::kStats))
    return std::unexpected(got("Expected a stats key", key.bytes[0]));
  if (!zero_from(key, 22)) return std::unexpected(Error::other(kAddressTail));
  return StatsKey{TraderAddress{take<21>(key, 1)}};
}

template <>
Result<SignerKey> decode_key<SignerKey>(const H256& key) {
  auto address = decode_bytes21_key(key, discriminant_byte(Discriminant::kSigner));
  if (!address) return std::unexpected(address.error());
  return SignerKey{SignerAddress{*address}};
}

template <>
Result<InsuranceFundContributionKey> decode_key<InsuranceFundContributionKey>(const H256& key) {
  auto address =
      decode_bytes21_key(key, discriminant_byte(Discriminant::kInsuranceFundContribution));
  if (!address) return std::unexpected(address.error());
  return InsuranceFundContributionKey{InsuranceFundContributorAddress{*address}};
}

template <>
Result<EpochMetadataKey> decode_key<EpochMetadataKey>(const H256& key) {
  if (!has(key, Discriminant::kEpochMetadata))
    return std::unexpected(got("Expected a EpochMetadata key", key.bytes[0]));
  if (!zero_from(key, 9))
    return std::unexpected(
        Error::other("Expected only zeroes to remain after extracting the epoch ID"));
  std::uint64_t epoch_id = 0;
  // Reverses the encoder: byte 1 is the most significant. Bytes 7 = 1 and 8 = 2 give 258.
  for (std::size_t i = 1; i <= 8; ++i) epoch_id = epoch_id << 8 | key.bytes[i];
  return EpochMetadataKey{epoch_id};
}

H256 encode_specs_key_frame(std::span<const std::uint8_t> payload) {
  // Byte 1 is the chain byte and is always 0. The payload starts at byte 2, and anything beyond 30
  // bytes is cut off.
  return KeyWriter(Discriminant::kSpecs).put_byte(0).put(payload).finish();
}

Result<std::array<std::uint8_t, kSpecsKeyPayloadBytes>> check_specs_key_frame(const H256& key) {
  if (!has(key, Discriminant::kSpecs))
    return std::unexpected(got("Expected a specs key", key.bytes[0]));
  // The chain byte is checked only after the discriminant.
  if (key.bytes[1] != 0)
    return std::unexpected(got("Expected the Ethereum chain discriminant", key.bytes[1]));
  return take<kSpecsKeyPayloadBytes>(key, 2);
}

H256 encode_tradable_product_key_frame(std::span<const std::uint8_t> payload) {
  // The payload fills bytes 1-31, and anything longer is cut off.
  return KeyWriter(Discriminant::kTradableProduct).put(payload).finish();
}

Result<std::array<std::uint8_t, kTradableProductKeyPayloadBytes>>
check_tradable_product_key_frame(const H256& key) {
  if (!has(key, Discriminant::kTradableProduct))
    return std::unexpected(got("Expected a tradable product key", key.bytes[0]));
  // All 31 payload bytes are returned unchecked; zero padding is left to whoever reads the
  // payload.
  return take<kTradableProductKeyPayloadBytes>(key, 1);
}

}  // namespace zol::keys

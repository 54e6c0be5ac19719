// Every key decoder on any 32 bytes, as a key read back from the state.
//
// Each decoder either refuses the word with the message of the first check
// that fails, in the order of its layout table, or returns a key that
// encodes back to exactly the same 32 bytes (the insurance fund key, whose
// decoder ignores bytes 1..31, encodes to its one canonical word). The one
// exception: symbol bytes holding no character at all are the internal
// failure. A decoded key also survives its debug form, its record hash and,
// for its symbol, reading the product (which may be the internal failure
// "Unpacking bytes from a ProductSymbol should never fail" when the
// unpacked text does not parse again).
//
// Input: the first 32 bytes are the word (zero-filled when shorter); the
// rest is a strategy name for the strategy id hash.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/keccak.h"
#include "fuzz_check.h"
#include "keys/key_codec.h"
#include "keys/key_debug.h"
#include "keys/key_hash.h"
#include "keys/strategy_id_hash.h"
#include "primitives/product_symbol.h"

namespace {

using zol::H256;
using zol::fuzz::require;
using zol::fuzz::require_equal;
namespace keys = zol::keys;

bool zero_from(const H256& w, std::size_t from) {
  return std::all_of(w.bytes.begin() + from, w.bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// The symbol check of the position, book-order and price keys: bytes 1..6
// must unpack. Returns the unpacking error message, "" when they unpack, or
// nullopt when they hold no character (the internal failure).
std::optional<std::string> symbol_check(const H256& w) {
  zol::primitives::ProductSymbol symbol;
  std::copy_n(w.bytes.begin() + 1, 6, symbol.bytes.begin());
  std::optional<std::string> message;
  const auto internal = zol::fuzz::internal_error_of([&] {
    const auto text = zol::primitives::unpack_product_symbol(symbol);
    message = text ? std::string() : text.error().message();
  });
  if (internal) return std::nullopt;
  return message;
}

// expected_error returns the message the decoder of a key with discriminant
// `d` must give for `w` ("" when it must decode), following its checks in
// order; nullopt when the internal failure is expected.
std::optional<std::string> expected_error(const H256& w, std::uint8_t d, std::string_view name,
                                          std::size_t zero_tail, bool has_symbol) {
  if (w.bytes[0] != d)
    return "Expected " + std::string(name) + ", got " + std::to_string(w.bytes[0]);
  if (zero_tail != 0 && !zero_from(w, zero_tail))
    return "Expected only zeroes to remain after extracting the " +
           std::string(d == 11 ? "epoch ID" : "trader address");
  if (has_symbol) return symbol_check(w);
  return std::string();
}

void check_symbol_read(const zol::primitives::ProductSymbol& symbol) {
  const auto failure = zol::fuzz::internal_error_of([&] {
    const bool perpetual = zol::primitives::is_perpetual(symbol);
    require(zol::primitives::is_future(symbol) == !perpetual, "a product is one of the two");
  });
  if (failure)
    require_equal(*failure, "Unpacking bytes from a ProductSymbol should never fail",
                  "reading the product of a decoded symbol");
}

template <class K>
void check_decoder(const H256& w, std::uint8_t d, std::string_view name, std::size_t zero_tail,
                   bool has_symbol) {
  const std::optional<std::string> expected = expected_error(w, d, name, zero_tail, has_symbol);
  std::optional<zol::Result<K>> decoded;
  const auto internal = zol::fuzz::internal_error_of([&] { decoded = keys::decode_key<K>(w); });
  if (!expected) {
    require(internal == "Expected a trailing product char",
            "symbol bytes without a character are the internal failure");
    return;
  }
  require(!internal, "decoders throw only for symbol bytes without a character");
  if (!expected->empty()) {
    require(!*decoded, "the decoder refuses");
    require_equal((*decoded).error().message(), *expected, "decoder message");
    return;
  }
  require(decoded->has_value(), "the decoder accepts");
  const K& key = **decoded;
  require(keys::encode_key(key) == w, "a decoded key encodes to the same bytes");
  require(keys::decode_key<K>(keys::encode_key(key)).value() == key, "and decodes again");
  (void)keys::debug_form(key);
  (void)zol::primitives::record_hash(key);
  if constexpr (requires { key.symbol; }) check_symbol_read(key.symbol);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  H256 w;
  std::copy_n(data, std::min<std::size_t>(size, 32), w.bytes.begin());

  for (std::uint8_t d : {std::uint8_t(1), std::uint8_t(8), std::uint8_t(10), w.bytes[31]}) {
    const auto address = keys::decode_bytes21_key(w, d);
    if (w.bytes[0] != d) {
      require(!address && address.error().message() == "Expected discriminant " +
                                                            std::to_string(d) + ", got " +
                                                            std::to_string(w.bytes[0]),
              "bytes21 discriminant");
    } else if (!zero_from(w, 22)) {
      require(!address && address.error().message() ==
                              "Expected only zeroes to remain after extracting the trader address",
              "bytes21 tail");
    } else {
      require(address && std::equal(address->bytes.begin(), address->bytes.end(),
                                    w.bytes.begin() + 1),
              "bytes21 address");
    }
  }
  // The three trader-address keys are decode_bytes21_key with their
  // discriminant, so their first message is "Expected discriminant D".
  check_decoder<keys::TraderKey>(w, 1, "discriminant 1", 22, false);
  check_decoder<keys::SignerKey>(w, 8, "discriminant 8", 22, false);
  check_decoder<keys::InsuranceFundContributionKey>(w, 10, "discriminant 10", 22, false);
  check_decoder<keys::StrategyKey>(w, 2, "a strategy key", 26, false);
  check_decoder<keys::PositionKey>(w, 3, "a position key", 0, true);
  check_decoder<keys::BookOrderKey>(w, 4, "a book order key", 0, true);
  check_decoder<keys::PriceKey>(w, 5, "a price key", 0, true);
  check_decoder<keys::StatsKey>(w, 7, "a stats key", 22, false);
  check_decoder<keys::EpochMetadataKey>(w, 11, "a EpochMetadata key", 9, false);

  // The insurance fund decoder looks at byte 0 only.
  const auto fund = keys::decode_key<keys::InsuranceFundKey>(w);
  if (w.bytes[0] != 6) {
    require(!fund && fund.error().message() ==
                         "Expected an insurance fund key, got " + std::to_string(w.bytes[0]),
            "insurance fund discriminant");
  } else {
    require(fund && *fund == keys::InsuranceFundKey{}, "any word starting with 6 is the fund key");
    H256 canonical;
    canonical.bytes[0] = 6;
    std::copy(keys::kInsuranceFundName.begin(), keys::kInsuranceFundName.end(),
              canonical.bytes.begin() + 1);
    require(keys::encode_key(*fund) == canonical, "the fund key encodes to its one word");
  }

  // The frames of the specs and tradable-product keys keep their payload.
  const auto specs = keys::check_specs_key_frame(w);
  if (w.bytes[0] != 9) {
    require(!specs && specs.error().message() ==
                          "Expected a specs key, got " + std::to_string(w.bytes[0]),
            "specs discriminant");
  } else if (w.bytes[1] != 0) {
    require(!specs && specs.error().message() ==
                          "Expected the Ethereum chain discriminant, got " +
                              std::to_string(w.bytes[1]),
            "specs chain discriminant");
  } else {
    require(specs && keys::encode_specs_key_frame(*specs) == w, "specs frame round trip");
  }
  const auto tradable = keys::check_tradable_product_key_frame(w);
  if (w.bytes[0] != 12) {
    require(!tradable && tradable.error().message() ==
                             "Expected a tradable product key, got " + std::to_string(w.bytes[0]),
            "tradable product discriminant");
  } else {
    require(tradable && keys::encode_tradable_product_key_frame(*tradable) == w,
            "tradable product frame round trip");
  }

  // The strategy id hash of a name: the first 4 bytes of Keccak-256 over
  // its short text; names of 32 bytes or more are refused.
  const std::string_view name(reinterpret_cast<const char*>(data) + std::min<std::size_t>(size, 32),
                              size - std::min<std::size_t>(size, 32));
  const auto hash = keys::strategy_id_hash_of_name(name);
  if (name.size() > 31) {
    require(!hash, "long strategy names are refused");
  } else {
    std::array<std::uint8_t, 32> text{};
    text[0] = std::uint8_t(name.size());
    std::copy(name.begin(), name.end(), text.begin() + 1);
    const zol::Digest256 digest = zol::keccak256(text);
    require(hash && std::equal(hash->bytes.begin(), hash->bytes.end(), digest.begin()),
            "strategy id hash");
    const auto back = keys::parse_strategy_id_hash(keys::to_text(*hash));
    require(back && *back == *hash, "strategy id hash text reads back");
  }
  return 0;
}

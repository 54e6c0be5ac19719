// Specs keys, kinds and quarters from arbitrary bytes, and the products a
// key lists at an arbitrary instant.
//
// Input: bytes 0-31 (zero-padded) are a 32-byte key; bytes 32-39 an instant
// in nanoseconds since the epoch (little-endian); the whole input is also
// read as a kind and a quarter text.
//
// Properties, beyond never crashing or leaking:
// - a decoded key with a valid UTF-8 name encodes back to the bytes read;
// - the text readers accept exactly the texts the writers produce;
// - the listing is empty, one perpetual, or two or three consecutive
//   quarters starting at find_quarter(t), the third exactly when the
//   current quarter expires within 7 days; the upcoming expiry is later
//   than t and is the expiry of find_quarter(t).
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/internal_error.h"
#include "base/utf8.h"
#include "specs/tradable_product.h"

namespace {

using namespace zol::specs;

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

void check_key(const zol::H256& word) {
  zol::Result<SpecsKey> key = [&]() -> zol::Result<SpecsKey> {
    try {
      return decode_specs_key(word);
    } catch (const zol::InternalError&) {
      return std::unexpected(zol::Error::other("internal"));  // kind code of 5 or more
    }
  }();
  if (!key) return;
  (void)debug_form(*key);
  (void)to_json(*key).dump();
  const std::size_t n = word.bytes[3];
  if (!zol::is_valid_utf8({reinterpret_cast<const char*>(word.bytes.data() + 4), n})) return;
  require(make_specs_key(key->kind, key->name).value() == *key, "a decoded key can be made");
  const zol::H256 encoded = encode_key(*key);
  require(std::equal(encoded.bytes.begin(), encoded.bytes.begin() + 4 + std::ptrdiff_t(n),
                     word.bytes.begin()),
          "a decoded key encodes back to the bytes it was read from");
}

void check_texts(std::string_view text) {
  if (const zol::Result<SpecsKind> kind = parse_specs_kind(text)) {
    require(specs_kind_text(*kind) == text, "a kind reads only from its text");
  }
  if (const zol::Result<Quarter> quarter = parse_quarter(text)) {
    require(quarter_text(*quarter) == text, "a quarter reads only from its text");
  }
}

void check_listing(const SpecsKey& key, Instant t) {
  // Near the end of the instant range the upcoming expiry lies beyond it:
  // it is kept wide, as narrowing it unchecked would wrap around.
  const Quarter current = find_quarter(t);
  const WideInstant upcoming = upcoming_expiry_date(t);
  require(upcoming > t, "the upcoming expiry is later than t");
  require(upcoming == expiry_date_after(current, t),
          "the upcoming expiry is the current quarter's");
  const zol::Result<std::vector<TradableProductKey>> listed = current_tradable_products(key, t);
  if (!listed) {
    require(listed.error().message().ends_with(" is too long for a tradable product key"),
            "only names too long for the keys are refused");
    return;
  }
  for (const TradableProductKey& product : *listed) {
    require(product.specs == key, "keys are copied");
  }
  switch (key.kind) {
    case SpecsKind::kMarketGateway:
    case SpecsKind::kKyc: require(listed->empty(), "gateways and KYC list nothing"); break;
    case SpecsKind::kSingleNamePerpetual:
    case SpecsKind::kIndexFundPerpetual:
      require(listed->size() == 1 && !(*listed)[0].parameters, "a perpetual lists itself");
      break;
    case SpecsKind::kQuarterlyExpiryFuture: {
      const bool window = upcoming - t <= std::chrono::hours(24 * 7);
      require(listed->size() == (window ? 3u : 2u), "two quarters, three in the last week");
      Quarter expected = current;
      for (const TradableProductKey& product : *listed) {
        require(product.parameters && product.parameters->quarter == expected,
                "consecutive quarters from the current one");
        expected = next(expected);
      }
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zol::H256 word;
  std::copy(data, data + std::min<std::size_t>(size, 32), word.bytes.begin());
  check_key(word);
  check_texts({reinterpret_cast<const char*>(data), size});

  std::int64_t ns = 0;
  if (size >= 40) std::memcpy(&ns, data + 32, sizeof ns);
  const Instant t{std::chrono::nanoseconds(ns)};
  // Any kind, and a name cut to what a specs key holds.
  const SpecsKind kind = static_cast<SpecsKind>(size > 2 ? data[2] % 5 : 0);
  const std::string name(reinterpret_cast<const char*>(data) + std::min<std::size_t>(size, 40),
                         std::min<std::size_t>(size > 40 ? size - 40 : 0, kMaxSpecsNameBytes));
  check_listing(make_specs_key(kind, name).value(), t);
  return 0;
}

// Tradable product key payloads and their CBOR part, from arbitrary bytes.
//
// Input: the first 31 bytes (zero-padded) are a key payload; the whole
// input is also read as a CBOR part on its own.
//
// Properties, beyond never crashing or leaking (a broken length byte or kind
// code throws InternalError, which is the documented outcome):
// - failures are Other (the specs part) or Serialization (the CBOR part);
// - a decoded key whose name bytes were valid UTF-8, and whose specs part
//   holds nothing after the name, encodes back to exactly the bytes it was
//   read from, and decodes from its own 32-byte key;
// - a CBOR part that reads in the packed form or as null is exactly what the
//   writer produces for the value read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "base/internal_error.h"
#include "base/utf8.h"
#include "specs/detail/parameters_cbor.h"
#include "specs/tradable_product.h"

namespace {

using namespace zol::specs;

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

void check_payload(const std::array<std::uint8_t, kTradableProductPayloadBytes>& payload) {
  zol::Result<TradableProductKey> key = [&]() -> zol::Result<TradableProductKey> {
    try {
      return decode_tradable_product_key_payload(payload);
    } catch (const zol::InternalError&) {
      return std::unexpected(zol::Error::other("internal"));
    }
  }();
  if (!key) {
    const zol::ErrorKind kind = key.error().kind();
    require(kind == zol::ErrorKind::kOther || kind == zol::ErrorKind::kSerialization,
            "a payload fails with an Other or Serialization error");
    return;
  }
  (void)debug_form(*key);
  (void)to_json(*key).dump();
  try {
    (void)product_symbol(*key);
  } catch (const zol::InternalError&) {
    // A name that is no product symbol once "{}" is replaced.
  }
  // Bytes of the specs part after the name are not read, so only a part
  // without them can come back byte for byte.
  const std::size_t name_length = payload[2];
  if (payload[0] != 2 + name_length) return;
  const std::span<const std::uint8_t> raw_name(payload.data() + 3, name_length);
  const std::string_view name_text(reinterpret_cast<const char*>(raw_name.data()), raw_name.size());
  if (!zol::is_valid_utf8(name_text)) return;
  const zol::Result<TradableProductKey> remade =
      make_tradable_product_key(key->specs, key->parameters);
  require(remade.has_value() && *remade == *key, "a decoded key can be made again");
  const std::vector<std::uint8_t> encoded = encode_tradable_product_key_payload(*key);
  require(std::equal(encoded.begin(), encoded.end(), payload.begin()),
          "a decoded key encodes back to the bytes it was read from");
  const zol::Result<TradableProductKey> again = decode_tradable_product_key(encode_key(*key));
  require(again.has_value() && *again == *key, "a key decodes from its own encoding");
}

void check_cbor(std::span<const std::uint8_t> bytes) {
  const zol::Result<std::optional<Quarter>> read = detail::decode_parameters_cbor(bytes);
  if (!read) {
    require(read.error().kind() == zol::ErrorKind::kSerialization,
            "a CBOR part fails with a Serialization error");
    return;
  }
  const bool named = bytes.size() > 1 && bytes[1] == 0x61;
  if (named) return;
  const std::vector<std::uint8_t> written = detail::encode_parameters_cbor(*read);
  require(std::equal(written.begin(), written.end(), bytes.begin(), bytes.end()),
          "the reader accepts only what the writer writes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, kTradableProductPayloadBytes> payload{};
  std::copy(data, data + std::min(size, payload.size()), payload.begin());
  check_payload(payload);
  check_cbor({data, size});
  return 0;
}

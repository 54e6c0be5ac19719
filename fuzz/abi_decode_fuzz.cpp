// The leaf decoder on arbitrary bytes. The first byte picks the item kind
// (mod 13), the rest are the encoded value.
//
// Properties: decoding returns an item or one of the two documented errors,
// or ends with one of the two documented broken invariants (a kind or
// enumeration word of 2^64 or more, a third distinct balance token); it
// never reads outside the input (AddressSanitizer) or allocates more than
// the input could describe (libFuzzer's -rss_limit_mb and -malloc_limit_mb).
// Whatever decodes encodes again and the leaf value is Keccak-256 of those
// bytes; that encoding decodes to an equal item and re-encodes to the same
// bytes, unless the item holds a product symbol whose text does not read
// back as itself (a "0" in an underlying packs to nothing, so "0P" is
// written as "P", which is not a symbol).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/internal_error.h"
#include "base/keccak.h"
#include "items/leaf_codec.h"

namespace {

using zol::items::Item;
using zol::items::ItemKind;

[[noreturn]] void property_failed(std::string_view what) {
  std::fprintf(stderr, "property failed: %.*s\n", int(what.size()), what.data());
  std::abort();
}

void require(bool ok, std::string_view what) {
  if (!ok) [[unlikely]] property_failed(what);
}

bool documented_error(const std::string& message) {
  return message == "invalid abi representation: all schemas failed" ||
         message == "invalid abi representation: empty schema but non-empty value";
}

// Whether every symbol of an epoch's ordinal map reads back from its text.
bool symbols_read_back(const Item& item) {
  const auto* epoch = std::get_if<zol::items::EpochMetadata>(&item.inner);
  if (epoch == nullptr) return true;
  for (const auto& [symbol, ordinal] : epoch->next_book_ordinals) {
    const zol::Result<zol::primitives::ProductSymbol> again =
        zol::primitives::parse_product_symbol(zol::primitives::product_symbol_text(symbol));
    if (!again || *again != symbol) return false;
  }
  return true;
}

bool documented_invariant(std::string_view message) {
  return message == "Integer overflow when casting to u64" ||
         message.starts_with("collaterals limit exceeded");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto kind = static_cast<ItemKind>(data[0] % zol::items::kItemKindCount);
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);

  zol::Result<Item> decoded = std::unexpected(zol::Error::other(""));
  try {
    decoded = zol::items::abi_decode_value_into_item(kind, bytes);
  } catch (const zol::InternalError& e) {
    require(documented_invariant(e.what()), e.what());
    return 0;
  }
  if (!decoded) {
    require(documented_error(decoded.error().message()), decoded.error().message());
    return 0;
  }

  const Item& item = *decoded;
  const std::vector<std::uint8_t> again = zol::items::abi_encoded_value(item);
  const zol::H256 leaf = zol::items::leaf_value(item);
  if (std::holds_alternative<zol::items::Empty>(item.inner)) {
    require(again.empty() && leaf.is_zero(), "the empty item encodes to nothing");
    return 0;
  }
  require(leaf == zol::H256{zol::keccak256(again)}, "the leaf is Keccak-256 of the encoding");
  if (!symbols_read_back(item)) return 0;
  const zol::Result<Item> round = zol::items::abi_decode_value_into_item(zol::items::item_kind(item), again);
  require(round.has_value(), "a re-encoded item decodes");
  require(*round == item, "a re-encoded item decodes to an equal item");
  require(zol::items::abi_encoded_value(*round) == again, "encoding is stable");
  return 0;
}

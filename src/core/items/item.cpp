/*
 * Names item kinds, renders an Item's debug form, and decodes a raw H256 key into the key record
 * of a given kind. The kind is the variant index, so kKindNames must follow the alternative order
 * of ItemValue. decode_item_key picks a decoder for each kind and widens its typed result into the
 * ItemKey variant, passing decoder errors through unchanged.
 */
#include "items/item.h"

#include <array>

#include "base/internal_error.h"
#include "keys/key_codec.h"

namespace zol::items {
namespace {

// Indexed by discriminant, in the same order as ItemValue's alternatives; for example, index 8 is
// "Signer" and index 12 is "TradableProduct".
constexpr std::array<std::string_view, kItemKindCount> kKindNames = {
    "Empty",   "Trader", "Strategy", "Position",
    "BookOrder", "Price", "InsuranceFund", "Stats",
    "Signer",  "Specs",  "InsuranceFundContribution", "EpochMetadata",
    "TradableProduct"};

// What an alternative shows inside the Item's debug form.
std::string carried_debug_form(const Empty&) { return {}; }
std::string carried_debug_form(const accounting::InsuranceFund& fund) {
  return accounting::debug_form(fund.inner);
}
std::string carried_debug_form(const Signer& signer) { return debug_form(signer.inner); }
std::string carried_debug_form(const Specs& specs) { return debug_form(specs.inner); }
// Every other record uses its record_debug_form, because the exact non-template overloads above
// win over this template.
template <class R>
std::string carried_debug_form(const R& record) {
  return record_debug_form(record);
}

// Lifts a decoder's Result of one key type into Result<ItemKey> by moving the key into the
// matching alternative.
template <class K>
Result<ItemKey> widen(Result<K> key) {
  if (!key) return std::unexpected(key.error());
  return ItemKey(std::move(*key));
}

// The keys that hold only a trader address, behind the kind's discriminant.
template <class K>
Result<ItemKey> bytes21_key(const H256& key, ItemKind kind) {
  Result<keys::TraderAddress> address = keys::decode_bytes21_key(key, keys::discriminant_byte(kind));
  if (!address) return std::unexpected(address.error());
  return ItemKey(K{{*address}});
}

}  // namespace

std::optional<ItemKind> item_kind_from_value(std::uint8_t value) {
  if (value >= kItemKindCount) return std::nullopt;
  return static_cast<ItemKind>(value);
}

std::string_view item_kind_name(ItemKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  internal_check(index < kItemKindCount, "item kinds are 0 to 12");
  return kKindNames[index];
}

std::string debug_form(const Item& item) {
  const std::string_view name = item_kind_name(item_kind(item));
  // Empty is handled first so that it shows no parentheses: "Item { inner: Empty }" rather than
  // "Empty()".
  if (std::holds_alternative<Empty>(item.inner)) return "Item { inner: Empty }";
  const std::string carried =
      std::visit([](const auto& held) { return carried_debug_form(unboxed(held)); }, item.inner);
  return "Item { inner: " + std::string(name) + "(" + carried + ") }";
}

Result<ItemKey> decode_item_key(ItemKind kind, const H256& key) {
  using namespace keys;
  switch (kind) {
    case ItemKind::kEmpty:
      return std::unexpected(Error::other("cannot decode key for empty item kind"));
    case ItemKind::kTrader:
      return bytes21_key<TraderKey>(key, kind);
    case ItemKind::kStrategy: return widen(decode_key<StrategyKey>(key));
    case ItemKind::kPosition: return widen(decode_key<PositionKey>(key));
    case ItemKind::kBookOrder: return widen(decode_key<BookOrderKey>(key));
    case ItemKind::kPrice: return widen(decode_key<PriceKey>(key));
    case ItemKind::kInsuranceFund: return widen(decode_key<InsuranceFundKey>(key));
    case ItemKind::kStats: return widen(decode_key<StatsKey>(key));
    case ItemKind::kSigner:
      return bytes21_key<SignerKey>(key, kind);
    case ItemKind::kInsuranceFundContribution:
      return bytes21_key<InsuranceFundContributionKey>(key, kind);
    case ItemKind::kEpochMetadata: return widen(decode_key<EpochMetadataKey>(key));
    case ItemKind::kSpecs: return widen(specs::decode_specs_key(key));
    case ItemKind::kTradableProduct: return widen(specs::decode_tradable_product_key(key));
  }
  // Reached only for a kind value that no case matches, such as one cast from 13; every listed
  // kind returns inside the switch.
  internal_failure("item kinds are 0 to 12");
}

}  // namespace zol::items

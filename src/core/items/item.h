// Item: one value of the verified state, the record held in one leaf.
//
// A tagged union with one alternative per item kind, in discriminant order,
// so the alternative's index is the kind (static_asserts below). `Empty`
// stands for a key that holds nothing; its leaf value is the zero word.
// Equality is each record's own (balances compare as sets of holdings).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "accounting/insurance_fund.h"
#include "accounting/position.h"
#include "accounting/price.h"
#include "accounting/strategy.h"
#include "accounting/trader.h"
#include "base/boxed.h"
#include "base/error.h"
#include "base/h256.h"
#include "items/records.h"
#include "keys/key_records.h"
#include "specs/specs_key.h"
#include "specs/tradable_product.h"

namespace zol::items {

// The item kinds are the key discriminants: byte 0 of every key and the
// kind word of every leaf encoding.
using ItemKind = keys::Discriminant;

inline constexpr std::size_t kItemKindCount = 13;

struct Empty {
  friend bool operator==(const Empty&, const Empty&) = default;
};

// The two widest records (a strategy, a contribution: 224 and 176 bytes)
// are boxed, which keeps an Item at 96 bytes: a tree of millions of
// traders or positions then holds under half the memory. unboxed() reads
// any alternative as its record.
using ItemValue =
    std::variant<Empty, accounting::Trader, Boxed<accounting::Strategy>, accounting::Position,
                 BookOrder, accounting::Price, accounting::InsuranceFund, Stats, Signer, Specs,
                 Boxed<accounting::InsuranceFundContribution>, EpochMetadata, TradableProduct>;

namespace detail {
template <class A>
struct Unboxed {
  using type = A;
};
template <class T>
struct Unboxed<Boxed<T>> {
  using type = T;
};
}  // namespace detail

// ItemRecordAt<I> is the record that the alternative of kind I holds.
template <std::size_t I>
using ItemRecordAt = typename detail::Unboxed<std::variant_alternative_t<I, ItemValue>>::type;

struct Item {
  ItemValue inner;
  friend bool operator==(const Item&, const Item&) = default;
};

// kKindOf<R> is the kind of the alternative holding an R.
template <class R, std::size_t I = 0>
constexpr ItemKind kind_index() {
  static_assert(I < std::variant_size_v<ItemValue>, "not an item record");
  if constexpr (std::is_same_v<ItemRecordAt<I>, R>) {
    return static_cast<ItemKind>(I);
  } else {
    return kind_index<R, I + 1>();
  }
}
template <class R>
inline constexpr ItemKind kKindOf = kind_index<R>();

static_assert(kKindOf<accounting::Trader> == ItemKind::kTrader);
static_assert(kKindOf<accounting::Strategy> == ItemKind::kStrategy);
static_assert(kKindOf<accounting::Position> == ItemKind::kPosition);
static_assert(kKindOf<BookOrder> == ItemKind::kBookOrder);
static_assert(kKindOf<accounting::Price> == ItemKind::kPrice);
static_assert(kKindOf<accounting::InsuranceFund> == ItemKind::kInsuranceFund);
static_assert(kKindOf<Stats> == ItemKind::kStats);
static_assert(kKindOf<Signer> == ItemKind::kSigner);
static_assert(kKindOf<Specs> == ItemKind::kSpecs);
static_assert(kKindOf<accounting::InsuranceFundContribution> ==
              ItemKind::kInsuranceFundContribution);
static_assert(kKindOf<EpochMetadata> == ItemKind::kEpochMetadata);
static_assert(kKindOf<TradableProduct> == ItemKind::kTradableProduct);
static_assert(std::variant_size_v<ItemValue> == kItemKindCount);
static_assert(sizeof(Item) <= 96, "a wide record joins the boxed ones");

inline ItemKind item_kind(const Item& item) { return static_cast<ItemKind>(item.inner.index()); }

// item_kind_from_value returns the kind whose discriminant is `value`, or
// nullopt for 13 and above.
std::optional<ItemKind> item_kind_from_value(std::uint8_t value);

// item_kind_name returns the variant name ("Empty", "Trader", ...).
std::string_view item_kind_name(ItemKind kind);

// as_item wraps a copy of `record` in the alternative of its kind.
template <class R>
Item as_item(R record) {
  return Item{ItemValue(std::in_place_index<std::size_t(kKindOf<R>)>, std::move(record))};
}

// record_if returns the record `item` holds when it is of R's kind, else
// null.
template <class R>
const R* record_if(const Item& item) {
  if (const auto* held = std::get_if<std::size_t(kKindOf<R>)>(&item.inner)) return &unboxed(*held);
  return nullptr;
}
template <class R>
R* record_if(Item& item) {
  if (auto* held = std::get_if<std::size_t(kKindOf<R>)>(&item.inner)) return &unboxed(*held);
  return nullptr;
}

// from_item returns a copy of the record when `item` is of R's kind, else the
// `Other` error "invalid item kind".
template <class R>
[[nodiscard]] Result<R> from_item(const Item& item) {
  if (const R* record = record_if<R>(item)) return *record;
  return std::unexpected(Error::other("invalid item kind"));
}

// debug_form returns `Item { inner: Empty }` or `Item { inner: Kind(record) }`
// where record is the debug form of what the kind carries: the record
// itself, or for InsuranceFund, Signer and Specs the value they wrap
// (`Item { inner: Signer(ReleaseHash(Hash(0x…))) }`).
std::string debug_form(const Item& item);

// The key record of every kind, in discriminant order.
using ItemKey =
    std::variant<keys::TraderKey, keys::StrategyKey, keys::PositionKey, keys::BookOrderKey,
                 keys::PriceKey, keys::InsuranceFundKey, keys::StatsKey, keys::SignerKey,
                 specs::SpecsKey, keys::InsuranceFundContributionKey, keys::EpochMetadataKey,
                 specs::TradableProductKey>;

// decode_item_key decodes `key` with the key decoder of `kind` (TraderKey,
// SignerKey and InsuranceFundContributionKey through decode_bytes21_key; the
// specs and tradable-product keys through the product-specs area's
// decoders, with their errors and broken invariants). Errors: the decoder's
// own; for Empty the `Other` error "cannot decode key for empty item kind".
[[nodiscard]] Result<ItemKey> decode_item_key(ItemKind kind, const H256& key);

}  // namespace zol::items

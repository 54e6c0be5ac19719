// The Python classes of the items of zol_python.common.state owned by the
// item model (ItemKind, Item and the records of items/records.h), and the
// conversion of the epoch's ordinal map. The common item surface every
// item class shares is in item_surface.h.
#pragma once

#include "bind/convert.h"
#include "bind/instance.h"
#include "items/item.h"
#include "items/records.h"

namespace zol::py {

template <>
struct BoundClass<items::ItemKind> : BoundAs<"ItemKind"> {};
template <>
struct BoundClass<items::Item> : BoundAs<"Item"> {};
template <>
struct BoundClass<items::BookOrder> : BoundAs<"BookOrder"> {};
template <>
struct BoundClass<items::Stats> : BoundAs<"Stats"> {};
template <>
struct BoundClass<items::Signer> : BoundAs<"Signer"> {};
template <>
struct BoundClass<items::Specs> : BoundAs<"Specs"> {};
template <>
struct BoundClass<items::TradableProduct> : BoundAs<"TradableProduct"> {};
template <>
struct BoundClass<items::EpochMetadata> : BoundAs<"EpochMetadata"> {};

// next_book_ordinals: from a dict whose keys convert to product symbols (a
// ProductSymbol or a str) and whose values are ints in 0..2^64-1; to a new
// dict from ProductSymbol instances to ints.
template <>
struct Converter<items::BookOrdinals> {
  static constexpr const char* kTypeName = "dict";
  static constexpr const char* kArgAnnotation = "dict[ProductSymbol | str, int]";
  static constexpr const char* kResultAnnotation = "dict[ProductSymbol, int]";
  static Converted<items::BookOrdinals> from_py(PyObject* obj);
  static Ref to_py(const items::BookOrdinals& ordinals);
};

}  // namespace zol::py

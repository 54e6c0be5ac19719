// The common surface of the item classes: as_item, from_item, is_void,
// abi_encoded_value, abi_decode_value_into_item, the debug-form repr,
// structural == and deep copy. An item class adds it to its table with
//
//   ClassBuilder<Stats> b("…");
//   b.record_constructor() ...;  // (maker_volume, taker_volume)
//   add_item_surface(b).add_to(module);
//
// A class that already has the record members (the accounting records)
// adds only add_item_conversions(b).
//
// The record needs is_void(const R&) (found by argument-dependent lookup),
// a field table (its debug form) and a place in items::Item.
#pragma once

#include <Python.h>

#include <span>

#include "abi/encode.h"
#include "bind/class_builder.h"
#include "bind/convert.h"
#include "exceptions.h"
#include "items.h"
#include "items/leaf_codec.h"

namespace zol::py {

namespace item_surface_detail {

// new_encoded_bytes returns a new bytes object holding the encoding of the
// item token in `tree`, written straight into the object's buffer.
Ref new_encoded_bytes(const abi::TokenTree& tree);

template <class R>
items::Item as_item(const R& self) {
  return items::as_item(self);
}

template <class R>
zol::Result<R> from_item(const items::Item& item) {
  return items::from_item<R>(item);
}

template <class R>
bool void_check(const R& self) {
  return is_void(self);  // the record area's own rule, by argument-dependent lookup
}

template <class R>
Annotated<"bytes"> abi_encoded_value(const R& self) {
  abi::TokenTree tree;
  items::item_into_token(tree, self);
  return {new_encoded_bytes(tree)};
}

// The decoded item moves into the new Item instance; nothing is copied.
template <class R>
zol::Result<items::Item> abi_decode_value_into_item(BytesView abi_encoded_value) {
  return items::abi_decode_value_into_item(items::kKindOf<R>, abi_encoded_value.data);
}

}  // namespace item_surface_detail

// add_item_conversions adds the members that move between the record and
// Item: as_item, from_item, abi_encoded_value and abi_decode_value_into_item.
template <class R>
ClassBuilder<R>& add_item_conversions(ClassBuilder<R>& builder) {
  namespace d = item_surface_detail;
  return builder.def(method<"as_item", &d::as_item<R>>())
      .def(class_method<"from_item", &d::from_item<R>, "item">())
      .def(method<"abi_encoded_value", &d::abi_encoded_value<R>>())
      .def(class_method<"abi_decode_value_into_item", &d::abi_decode_value_into_item<R>,
                        "abi_encoded_value">());
}

// add_item_surface adds the conversions and the record members: is_void,
// the field-table repr, structural == and deep copy.
template <class R>
ClassBuilder<R>& add_item_surface(ClassBuilder<R>& builder) {
  namespace d = item_surface_detail;
  return add_item_conversions(builder)
      .def(method<"is_void", &d::void_check<R>>())
      .repr()
      .structural_eq()
      .deep_copy();
}

}  // namespace zol::py

// The token form of every field type as a schema text names it, so that the
// leaf decoding schemas can be checked against the field tables when they
// are compiled (items/leaf_codec.cpp).
//
// covers(check, FormOf<T>{}) reads from check.text the schema of the token
// that into_token (items/tokenize.h) writes for a T, and tells whether the
// text names it: the same kinds, tuples and arrays, fixed bytes of the same
// length, and integers declared at least as wide as the value (the decoder
// reads every integer word whole, so a wider declaration reads the same
// words). There is one overload per into_token overload, in the same order;
// a record is the tuple of its fields in field-table order. A field type
// without a form does not compile, so a new field type comes with its form.
//
// A variant has one token form per alternative, and a kind lists one
// schema per combination: alternatives(FormOf<T>{}) counts them, and
// check.choice picks the alternative of each variant met (mixed radix, in
// the order met).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "abi/schema_text.h"
#include "items/tokenize.h"

namespace zol::items {

template <class T>
struct FormOf {};

struct FormCheck {
  abi::SchemaText text;
  std::size_t choice = 0;

  constexpr bool uint_at_least(unsigned bits) {
    const std::optional<abi::Elementary> e = text.elementary();
    return e && e->kind == abi::ParamKind::kUint && e->width >= bits;
  }
  constexpr bool is(abi::ParamKind kind, std::uint16_t width = 0) {
    return text.elementary() == abi::Elementary{kind, width};
  }
  // The alternative of a variant with `count` alternatives.
  constexpr std::size_t pick(std::size_t count) {
    const std::size_t alternative = choice % count;
    choice /= count;
    return alternative;
  }
};

template <class T>
constexpr std::size_t alternatives(FormOf<T>) {
  return 1;
}

constexpr bool covers(FormCheck& c, FormOf<UnscaledI128>) { return c.uint_at_least(128); }
constexpr bool covers(FormCheck& c, FormOf<std::uint64_t>) { return c.uint_at_least(64); }
constexpr bool covers(FormCheck& c, FormOf<bool>) { return c.is(abi::ParamKind::kBool); }
constexpr bool covers(FormCheck& c, FormOf<accounting::ReferralAddress>) {
  return c.is(abi::ParamKind::kAddress);
}
constexpr bool covers(FormCheck& c, FormOf<primitives::TokenAddress>) {
  return c.is(abi::ParamKind::kAddress);
}
constexpr bool covers(FormCheck& c, FormOf<TraderAddress>) {
  return c.is(abi::ParamKind::kFixedBytes, 21);
}
constexpr bool covers(FormCheck& c, FormOf<StrategyIdHash>) {
  return c.is(abi::ParamKind::kFixedBytes, 32);
}
constexpr bool covers(FormCheck& c, FormOf<accounting::StrategyId>) {
  return c.is(abi::ParamKind::kFixedBytes, 32);
}
constexpr bool covers(FormCheck& c, FormOf<ProductSymbol>) {
  return c.is(abi::ParamKind::kFixedBytes, 32);
}
constexpr bool covers(FormCheck& c, FormOf<ReleaseHash>) {
  return c.is(abi::ParamKind::kFixedBytes, 32);
}
constexpr bool covers(FormCheck& c, FormOf<SpecsExpr>) { return c.is(abi::ParamKind::kString); }

// An enumeration without data: the tuple (discriminant).
constexpr bool covers(FormCheck& c, FormOf<OrderSide>) {
  return c.text.open_tuple() && c.uint_at_least(8) && c.text.close_tuple();
}
constexpr bool covers(FormCheck& c, FormOf<accounting::PositionSide>) {
  return c.text.open_tuple() && c.uint_at_least(8) && c.text.close_tuple();
}

// (0, ema) or (1, accum, count), as into_token writes them.
constexpr std::size_t alternatives(FormOf<accounting::MarkPriceMetadata>) {
  return std::variant_size_v<accounting::MarkPriceMetadata>;
}
constexpr bool covers(FormCheck& c, FormOf<accounting::MarkPriceMetadata>) {
  if (!c.text.open_tuple() || !c.uint_at_least(8)) return false;
  if (c.pick(alternatives(FormOf<accounting::MarkPriceMetadata>{})) == 0) {
    return c.text.separator() && covers(c, FormOf<UnscaledI128>{}) && c.text.close_tuple();
  }
  return c.text.separator() && covers(c, FormOf<UnscaledI128>{}) && c.text.separator() &&
         covers(c, FormOf<std::uint64_t>{}) && c.text.close_tuple();
}

// A map: (keys[], values[]).
constexpr bool covers(FormCheck& c, FormOf<accounting::Balance>) {
  return c.text.open_tuple() && covers(c, FormOf<primitives::TokenAddress>{}) &&
         c.text.array_suffix() && c.text.separator() && covers(c, FormOf<UnscaledI128>{}) &&
         c.text.array_suffix() && c.text.close_tuple();
}
constexpr bool covers(FormCheck& c, FormOf<BookOrdinals>) {
  return c.text.open_tuple() && covers(c, FormOf<ProductSymbol>{}) && c.text.array_suffix() &&
         c.text.separator() && covers(c, FormOf<std::uint64_t>{}) && c.text.array_suffix() &&
         c.text.close_tuple();
}

template <Record R, std::size_t I>
using FieldType = typename std::tuple_element_t<I, std::remove_cvref_t<decltype(R::kFields)>>::Type;
template <Record R>
using FieldIndices =
    std::make_index_sequence<std::tuple_size_v<std::remove_cvref_t<decltype(R::kFields)>>>;

template <Record R, std::size_t... I>
constexpr std::size_t field_alternatives(std::index_sequence<I...>) {
  return (std::size_t{1} * ... * alternatives(FormOf<FieldType<R, I>>{}));
}
template <Record R>
constexpr std::size_t alternatives(FormOf<R>) {
  return field_alternatives<R>(FieldIndices<R>{});
}

template <Record R, std::size_t... I>
constexpr bool fields_cover([[maybe_unused]] FormCheck& c, std::index_sequence<I...>) {
  return (((I == 0 || c.text.separator()) && covers(c, FormOf<FieldType<R, I>>{})) && ...);
}
template <Record R>
constexpr bool covers(FormCheck& c, FormOf<R>) {
  return c.text.open_tuple() && fields_cover<R>(c, FieldIndices<R>{}) && c.text.close_tuple();
}

}  // namespace zol::items

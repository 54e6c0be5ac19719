// Records that declare their fields once.
//
// A record lists its fields, in declaration order, in one constexpr table;
// its debug form and its record hash input follow from that list, and
// structural equality is the defaulted operator==. Adding a field is one
// line in the struct and one in the table:
//
//   struct Trader {
//     UnscaledI128 avail_collateral;
//     bool frozen = false;
//     static constexpr std::string_view kRecordName = "Trader";
//     static constexpr auto kFields = std::tuple{
//         Field{"avail_collateral", &Trader::avail_collateral},
//         Field{"frozen", &Trader::frozen}};
//     friend bool operator==(const Trader&, const Trader&) = default;
//   };
//
//   record_debug_form(t)  -> "Trader { avail_collateral: UnscaledI128(1), frozen: false }"
//   record_hash_append(h, t)
//
// A field's debug form is found in this order: a nested record's own
// generated form; bool, integers, text, optionals, lists and maps in the
// shared debug-form punctuation; otherwise the `debug_form(value)` overload
// that argument-dependent lookup finds. Hash inputs follow the same shape
// with `hash_append(hasher, value)` as the customisation point.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "base/debug_format.h"
#include "base/int128.h"
#include "base/siphash.h"

namespace zol {

// Field names one data member of record T.
template <class T, class M>
struct Field {
  std::string_view name;
  M T::*member;

  using Record = T;
  using Type = M;
  const M& get(const T& record) const { return record.*member; }
};

template <class T, class M>
Field(std::string_view, M T::*) -> Field<T, M>;
template <std::size_t N, class T, class M>
Field(const char (&)[N], M T::*) -> Field<T, M>;

template <class R>
concept Record = requires {
  { R::kRecordName } -> std::convertible_to<std::string_view>;
  std::tuple_size<std::remove_cvref_t<decltype(R::kFields)>>::value;
};

// for_each_field calls fn(name, value) for every field of `record`, in order.
template <Record R, class Fn>
void for_each_field(const R& record, Fn&& fn) {
  std::apply([&](const auto&... field) { (fn(field.name, field.get(record)), ...); }, R::kFields);
}

namespace record_detail {

template <class V>
inline constexpr bool kIsOptional = false;
template <class V>
inline constexpr bool kIsOptional<std::optional<V>> = true;

template <class V>
inline constexpr bool kIsVector = false;
template <class V, class A>
inline constexpr bool kIsVector<std::vector<V, A>> = true;

template <class V>
concept MapLike = requires(const V& v) {
  typename V::key_type;
  typename V::mapped_type;
  v.begin();
  v.end();
};

}  // namespace record_detail

template <Record R>
std::string record_debug_form(const R& record);

// debug_value returns the debug form of one field value.
template <class V>
std::string debug_value(const V& value) {
  using namespace record_detail;
  if constexpr (Record<V>) {
    return record_debug_form(value);
  } else if constexpr (std::is_same_v<V, bool>) {
    return std::string(debug_bool(value));
  } else if constexpr (std::is_integral_v<V>) {
    return std::to_string(value);
  } else if constexpr (std::is_same_v<V, Int128> || std::is_same_v<V, UInt128>) {
    return int128_text(value);
  } else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view>) {
    return debug_quote(value);
  } else if constexpr (kIsOptional<V>) {
    return value ? "Some(" + debug_value(*value) + ")" : std::string("None");
  } else if constexpr (kIsVector<V>) {
    std::string out = "[";
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i != 0) out += ", ";
      out += debug_value(value[i]);
    }
    return out + "]";
  } else if constexpr (MapLike<V>) {
    std::string out = "{";
    bool first = true;
    for (const auto& [k, v] : value) {
      if (!first) out += ", ";
      first = false;
      out += debug_value(k) + ": " + debug_value(v);
    }
    return out + "}";
  } else {
    return debug_form(value);
  }
}

// record_debug_form returns `Name { field: value, ... }` (the bare name for a
// record without fields).
template <Record R>
std::string record_debug_form(const R& record) {
  DebugStruct out(R::kRecordName);
  for_each_field(record, [&](std::string_view name, const auto& value) {
    out.field(name, debug_value(value));
  });
  return out.finish();
}

template <Record R>
void record_hash_append(SipHasher13& hasher, const R& record);

// hash_value appends the record-hash input of one field value: integers as
// their little-endian bytes at their width (bool as one byte), text as its
// UTF-8 bytes and 0xFF, enumerations as their variant index (8 bytes; the
// enum's value must be that index), optionals as their variant index and
// data, lists as their length (8 bytes) and elements.
template <class V>
void hash_value(SipHasher13& hasher, const V& value) {
  using namespace record_detail;
  if constexpr (Record<V>) {
    record_hash_append(hasher, value);
  } else if constexpr (std::is_integral_v<V>) {
    using U = std::make_unsigned_t<std::conditional_t<std::is_same_v<V, bool>, std::uint8_t, V>>;
    const U bits = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(U); ++i)
      hasher.write_u8(static_cast<std::uint8_t>(bits >> (8 * i)));
  } else if constexpr (std::is_same_v<V, Int128> || std::is_same_v<V, UInt128>) {
    const auto bits = static_cast<UInt128>(value);
    for (std::size_t i = 0; i < 16; ++i)
      hasher.write_u8(static_cast<std::uint8_t>(bits >> (8 * i)));
  } else if constexpr (std::is_enum_v<V>) {
    hasher.write_u64(static_cast<std::uint64_t>(value));
  } else if constexpr (std::is_same_v<V, std::string>) {
    hasher.write(value);
    hasher.write_u8(0xFF);
  } else if constexpr (kIsOptional<V>) {
    hasher.write_u64(value ? 1 : 0);
    if (value) hash_value(hasher, *value);
  } else if constexpr (kIsVector<V>) {
    hasher.write_u64(value.size());
    for (const auto& element : value) hash_value(hasher, element);
  } else {
    hash_append(hasher, value);
  }
}

// record_hash_append appends the hash input of every field, in order.
template <Record R>
void record_hash_append(SipHasher13& hasher, const R& record) {
  for_each_field(record, [&](std::string_view, const auto& value) { hash_value(hasher, value); });
}

}  // namespace zol

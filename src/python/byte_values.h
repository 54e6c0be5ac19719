// Converters of the fixed-width byte values shared by every registration
// file: Python passes and receives them as str.
//
// from_py accepts exactly a str; a str that does not parse is reported as
// ZolCommonError with the parser's message (the core error's message), a
// value of another type as the usual TypeError naming the parameter.
// to_py returns the value's text form ("0x" + lower-case hex).
#pragma once

#include <Python.h>

#include "bind/convert.h"
#include "exceptions.h"
#include "keys/strategy_id_hash.h"
#include "primitives/byte_values.h"

namespace zol::py {

// TextParsedConverter<T, Parse, Format>: a value read from a str by Parse and
// written back by Format.
template <class T, auto Parse, auto Format>
struct TextParsedConverter {
  static constexpr const char* kTypeName = "str";
  static Converted<T> from_py(PyObject* obj) {
    Converted<std::string_view> text = Converter<std::string_view>::from_py(obj);
    if (!text) return std::unexpected(std::move(text.error()));
    zol::Result<T> value = Parse(*text);
    if (!value) return std::unexpected(core_failure(value.error()));
    return *value;
  }
  static Ref to_py(const T& value) { return Converter<std::string_view>::to_py(Format(value)); }
};

namespace detail {
inline std::string bytes21_text(const primitives::Bytes21& v) { return primitives::to_text(v); }
inline std::string bytes25_text(const primitives::Bytes25& v) { return primitives::to_text(v); }
inline std::string hash_text(const primitives::Hash& v) { return primitives::to_text(v); }
inline std::string token_address_text(const primitives::TokenAddress& v) {
  return primitives::to_text(v);
}
inline std::string strategy_id_hash_text(const keys::StrategyIdHash& v) { return keys::to_text(v); }
inline std::string signature_text(const primitives::Signature& v) { return primitives::to_text(v); }
}  // namespace detail

// Trader address: lenient hex, exactly 21 bytes.
template <>
struct Converter<primitives::Bytes21>
    : TextParsedConverter<primitives::Bytes21, &primitives::parse_bytes21, &detail::bytes21_text> {};

// Order and index price hashes: lenient hex, exactly 25 bytes.
template <>
struct Converter<primitives::Bytes25>
    : TextParsedConverter<primitives::Bytes25, &primitives::parse_bytes25, &detail::bytes25_text> {};

// 32-byte hashes: strict, 64 hex digits.
template <>
struct Converter<primitives::Hash>
    : TextParsedConverter<primitives::Hash, &primitives::parse_hash, &detail::hash_text> {};

// Token addresses: strict, 40 hex digits.
template <>
struct Converter<primitives::TokenAddress>
    : TextParsedConverter<primitives::TokenAddress, &primitives::parse_token_address,
                          &detail::token_address_text> {};

// Strategy id hashes: lenient hex, exactly 4 bytes.
template <>
struct Converter<keys::StrategyIdHash>
    : TextParsedConverter<keys::StrategyIdHash, &keys::parse_strategy_id_hash,
                          &detail::strategy_id_hash_text> {};

// Signatures: lenient hex; a decoded length other than 65 bytes is an
// internal failure (the parser throws).
template <>
struct Converter<primitives::Signature>
    : TextParsedConverter<primitives::Signature, &primitives::parse_signature,
                          &detail::signature_text> {};

}  // namespace zol::py

// Python type annotations of converted values, for typed signatures.
//
// arg_annotation<T>() is what a parameter of type T accepts, and
// result_annotation<T>() what a result of type T is, both as the text of a
// Python annotation ("int", "Decimal | None", "list[TraderKey]"). A
// converter states its type once:
//   kTypeName                 used for both when nothing more is said;
//   kArgAnnotation            what it accepts, when broader than kTypeName
//                             (the decimal accepts "Decimal | str | int | float");
//   kResultAnnotation         what it returns, for result-only converters;
//   arg_annotation() / result_annotation()   when the text is composed.
// Containers compose their elements' annotations. A type that says nothing
// is "Any", which the stub generator refuses unless its table supplies the
// annotation, so a new converter cannot slip into the stubs untyped.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "bind/convert.h"
#include "bind/fixed_string.h"

namespace zol::py {

template <class T>
struct Annotation;

template <class T>
std::string arg_annotation() {
  return Annotation<std::remove_cvref_t<T>>::arg();
}

template <class T>
std::string result_annotation() {
  if constexpr (std::is_void_v<T>) {
    return "None";
  } else {
    return Annotation<std::remove_cvref_t<T>>::result();
  }
}

namespace detail {

template <class C>
std::string converter_arg_annotation() {
  if constexpr (requires { C::arg_annotation(); }) {
    return C::arg_annotation();
  } else if constexpr (requires { C::kArgAnnotation; }) {
    return C::kArgAnnotation;
  } else if constexpr (requires { C::kTypeName; }) {
    return C::kTypeName;
  } else {
    return "Any";
  }
}

template <class C>
std::string converter_result_annotation() {
  if constexpr (requires { C::result_annotation(); }) {
    return C::result_annotation();
  } else if constexpr (requires { C::kResultAnnotation; }) {
    return C::kResultAnnotation;
  } else if constexpr (requires { C::kTypeName; }) {
    return C::kTypeName;
  } else {
    return "Any";
  }
}

// Tuples are results only (no converter reads one generically).
template <class... T>
std::string tuple_result_annotation() {
  std::string out = "tuple[";
  bool first = true;
  ((out += first ? "" : ", ", first = false, out += result_annotation<T>()), ...);
  return out + "]";
}

}  // namespace detail

template <class T>
struct Annotation {
  static std::string arg() { return detail::converter_arg_annotation<Converter<T>>(); }
  static std::string result() { return detail::converter_result_annotation<Converter<T>>(); }
};

template <class T>
struct Annotation<std::optional<T>> {
  static std::string arg() { return arg_annotation<T>() + " | None"; }
  static std::string result() { return result_annotation<T>() + " | None"; }
};

template <class T>
struct Annotation<std::vector<T>> {
  static std::string result() { return "list[" + result_annotation<T>() + "]"; }
};

template <class A, class B>
struct Annotation<std::pair<A, B>> {
  static std::string result() { return detail::tuple_result_annotation<A, B>(); }
};

template <class... T>
struct Annotation<std::tuple<T...>> {
  static std::string result() { return detail::tuple_result_annotation<T...>(); }
};

template <std::size_t N>
struct Annotation<std::array<std::uint8_t, N>> {
  static std::string result() { return "bytes"; }
};

template <class T, class E>
struct Annotation<std::expected<T, E>> {
  static std::string result() { return result_annotation<T>(); }
};

// A result the binding builds as a Python object itself, annotated by hand:
//   Annotated<"bytes"> encoded(const Item&);
template <FixedString A>
struct Annotated {
  Ref object;
};

template <FixedString A>
struct Converter<Annotated<A>> {
  static constexpr const char* kResultAnnotation = A.chars;
  static Ref to_py(const Annotated<A>& value) { return value.object; }
};

template <>
struct Annotation<PyObject*> {
  static std::string arg() { return "object"; }
  static std::string result() { return "Any"; }
};

}  // namespace zol::py

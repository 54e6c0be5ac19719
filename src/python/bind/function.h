// Callables from C++ functions: methods, class and static methods,
// properties and constructors, declared by name, function and parameter
// names. The C++ function's own signature drives conversion:
//
//   method<"get_bit", &get_bit, "i">()       // bool get_bit(const H256&, std::uint8_t)
//   class_method<"from_bytes", &from_bytes, "b">()
//   property<"value", &get_value, &set_value>()
//
// An instance method's first parameter is the receiver: `const T&` takes a
// shared borrow for the call, `T&` an exclusive one, `PyObject*` the raw
// object without a borrow. Every other parameter is converted with
// Converter<P>; std::optional<P> parameters are optional ("name=None").
// Arguments are converted before any borrow is taken. The result goes
// through to_py (void gives None; zol::Result raises its Error). Text
// signatures ("name($self, i)\n--\n\n") are generated and untyped, as
// inspect expects; the docstring then begins with the typed signature
// ("get_bit(i: int) -> bool"), built from the converters' annotations
// (annotation.h), which help() shows and the stub generator reads.
// Properties and classes carry typed lines only when
// ZOL_PYTHON_TYPED_SIGNATURES is set at import, because some of their
// docstrings are fixed texts.
//
// Where the signature a class shows differs from the generated one (an
// optional parameter shown without "=None"), the binding states it once:
//
//   method<"store_trader", &store, "key", "maybe_inner">(shown<"($self, key, maybe_inner)">)
//
// The shown text must name the receiver and the parameters of the binding in
// order (checked at compile time); only which of them carry "=None" may
// differ. Both the text signature and the typed one follow it, and the call
// converts as before: an std::optional parameter may still be omitted.
#pragma once

#include <Python.h>

#include <array>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/record.h"
#include "bind/annotation.h"
#include "bind/args.h"
#include "bind/convert.h"
#include "bind/errors.h"
#include "bind/fixed_string.h"
#include "bind/instance.h"

namespace zol::py {

enum class Receiver { kSelf, kClass, kNone };

// text_signature_doc returns "name(<receiver>, a, b=None)\n--\n\n", then
// the typed signature and a blank line when there is one, then doc.
std::string text_signature_doc(std::string_view name, Receiver receiver,
                               std::span<const std::string_view> params, std::size_t required,
                               const char* doc, std::string_view typed = {});

// Whether properties and classes carry typed lines in their docstrings:
// ZOL_PYTHON_TYPED_SIGNATURES was set when the module was imported. Read once.
bool typed_signatures_enabled();

// "name(a: int, b: str | None = None) -> bool", parameters after the receiver.
std::string typed_signature(std::string_view name, std::span<const std::string_view> params,
                            std::span<const std::string> annotations, std::size_t required,
                            std::string_view result);

// A property's doc when typed signatures are enabled: "name: T", or
// "name: T  # set: V" with a setter taking V, then a blank line and doc.
std::string typed_property_doc(std::string_view name, std::string_view annotation,
                               std::string_view set_annotation, const char* doc);

// The signature a binding shows in place of the generated one (see above).
template <FixedString Text>
struct Shown {};

template <FixedString Text>
inline constexpr Shown<Text> shown{};

namespace detail {

// The parameters of `shown` (a text signature such as "($self, key, b=None)")
// that are shown without "=None", counted from the first; kNotShownAlike
// when it does not name `receiver` and `names` in order, when a parameter
// the call requires is shown "=None", or when "=None" is followed by a
// parameter without it.
inline constexpr std::size_t kNotShownAlike = std::size_t(-1);

constexpr std::size_t shown_required(std::string_view shown, Receiver receiver,
                                     std::span<const std::string_view> names,
                                     std::size_t required) {
  if (shown.size() < 2 || shown.front() != '(' || shown.back() != ')') return kNotShownAlike;
  shown = shown.substr(1, shown.size() - 2);
  const auto next = [&shown]() {
    const std::size_t comma = shown.find(", ");
    const std::string_view part = shown.substr(0, comma);
    shown = comma == std::string_view::npos ? std::string_view{} : shown.substr(comma + 2);
    return part;
  };
  const std::string_view receiver_text =
      receiver == Receiver::kSelf ? "$self" : receiver == Receiver::kClass ? "$cls" : "";
  if (!receiver_text.empty() && next() != receiver_text) return kNotShownAlike;
  constexpr std::string_view kDefault = "=None";
  std::size_t count = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string_view part = next();
    const bool defaulted = part.ends_with(kDefault);
    if (defaulted) part.remove_suffix(kDefault.size());
    if (part != names[i]) return kNotShownAlike;
    if (!defaulted) {
      if (count != i) return kNotShownAlike;
      ++count;
    }
  }
  if (!shown.empty() || count < required) return kNotShownAlike;
  return count;
}

template <class F>
struct FnTraits;
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
  using Return = R;
  using Args = std::tuple<A...>;
};
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};

template <class T>
inline constexpr bool kIsExpected = false;
template <class T, class E>
inline constexpr bool kIsExpected<std::expected<T, E>> = true;

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

// Number of leading parameters that are not std::optional.
template <class Tuple, std::size_t Offset>
constexpr std::size_t required_count() {
  constexpr std::size_t n = std::tuple_size_v<Tuple> - Offset;
  return []<std::size_t... I>(std::index_sequence<I...>) {
    // A trailing `true` ends the scan after the last parameter.
    constexpr bool optional[] = {
        kIsOptional<std::remove_cvref_t<std::tuple_element_t<Offset + I, Tuple>>>..., true};
    std::size_t count = 0;
    while (!optional[count]) ++count;
    return count;
  }(std::make_index_sequence<n>{});
}

// Converts every slot to its parameter's storage, left to right: a value
// for most parameters, a borrow of the instance for `const T&` and `T&`
// parameters of bound classes.
template <class Tuple, std::size_t Offset, std::size_t... I>
auto convert_all([[maybe_unused]] std::span<const std::string_view> names,
                 [[maybe_unused]] PyObject* const* slots, std::index_sequence<I...>) {
  return std::tuple<typename ArgTraits<std::tuple_element_t<Offset + I, Tuple>>::Storage...>{
      convert_arg<typename ArgTraits<std::tuple_element_t<Offset + I, Tuple>>::Storage>(
          names[I], slots[I])...};
}

// Calls fn(leading..., each held argument passed as its parameter wants).
template <class Tuple, std::size_t Offset, class Fn, class Held, class... Leading>
decltype(auto) call_with(Fn&& fn, Held& held, Leading&&... leading) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
    return fn(std::forward<Leading>(leading)...,
              ArgTraits<std::tuple_element_t<Offset + I, Tuple>>::pass(std::get<I>(held))...);
  }(std::make_index_sequence<std::tuple_size_v<Held>>{});
}

// Calls `produce` (which yields the C++ result) and converts its result.
template <class Produce>
Ref result_to_py(Produce&& produce) {
  using R = decltype(produce());
  if constexpr (std::is_void_v<R>) {
    produce();
    return none();
  } else {
    return to_py(produce());
  }
}

// The receiver type of an instance method's first parameter.
template <class First>
using ReceiverType = std::remove_cvref_t<First>;

template <auto Fn, Receiver Kind, FixedString Name, FixedString... Params>
struct Callable {
  using Traits = FnTraits<decltype(Fn)>;
  using Args = typename Traits::Args;
  static constexpr std::size_t kOffset = Kind == Receiver::kSelf ? 1 : 0;
  static constexpr std::size_t kCount = sizeof...(Params);
  static_assert(std::tuple_size_v<Args> == kOffset + kCount,
                "one parameter name per converted argument");
  static constexpr std::array<std::string_view, kCount> kNames{Params.view()...};
  static constexpr std::size_t kRequired = required_count<Args, kOffset>();

  static ParamList params(std::string_view function_name) {
    return {function_name, kNames, kRequired};
  }

  static std::string typed(std::string_view name, std::size_t shown_required) {
    const std::array<std::string, kCount> annotations = []<std::size_t... I>(
        std::index_sequence<I...>) {
      return std::array<std::string, kCount>{
          arg_annotation<std::tuple_element_t<kOffset + I, Args>>()...};
    }(std::make_index_sequence<kCount>{});
    return typed_signature(name, kNames, annotations, shown_required,
                           result_annotation<typename Traits::Return>());
  }

  template <class Values>
  static Ref invoke(PyObject* self, Values& values) {
    const auto fn = [](auto&&... a) -> decltype(auto) { return Fn(std::forward<decltype(a)>(a)...); };
    if constexpr (Kind != Receiver::kSelf) {
      return result_to_py([&]() -> decltype(auto) { return call_with<Args, 0>(fn, values); });
    } else {
      using First = std::tuple_element_t<0, Args>;
      if constexpr (std::is_same_v<First, PyObject*>) {
        return result_to_py(
            [&]() -> decltype(auto) { return call_with<Args, 1>(fn, values, self); });
      } else if constexpr (std::is_const_v<std::remove_reference_t<First>>) {
        // The result is a value taken while the borrow is held.
        return result_to_py([&]() -> auto {
          SharedBorrow<ReceiverType<First>> borrow(self);
          return call_with<Args, 1>(fn, values, borrow.value());
        });
      } else {
        return result_to_py([&]() -> auto {
          ExclusiveBorrow<ReceiverType<First>> borrow(self);
          return call_with<Args, 1>(fn, values, borrow.value());
        });
      }
    }
  }

  static PyObject* call(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                        PyObject* kwnames) noexcept {
    return guard<PyObject*>(nullptr, [&] {
      std::array<PyObject*, kCount + 1> slots{};
      unpack_fastcall(params(Name.view()), args, nargs, kwnames, slots.data());
      auto values = convert_all<Args, kOffset>(kNames, slots.data(),
                                               std::make_index_sequence<kCount>{});
      return invoke(self, values).release();
    });
  }

  // The method entry; ShownRequired parameters are shown without "=None".
  template <std::size_t ShownRequired = kRequired>
  static PyMethodDef def(int flags, const char* doc) {
    static const std::string full_doc = text_signature_doc(
        Name.view(), Kind, kNames, ShownRequired, doc, typed(Name.view(), ShownRequired));
    return {Name.chars, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&call)),
            METH_FASTCALL | METH_KEYWORDS | flags, full_doc.c_str()};
  }

  template <FixedString Text>
  static PyMethodDef def_shown(int flags, const char* doc) {
    constexpr std::size_t kShown = shown_required(Text.view(), Kind, kNames, kRequired);
    static_assert(kShown != kNotShownAlike,
                  "the shown signature names the receiver and parameters of the binding, "
                  "in order, and shows \"=None\" only on trailing optional parameters");
    return def<kShown>(flags, doc);
  }
};

}  // namespace detail

// An instance method; the function's first parameter is the receiver.
template <FixedString Name, auto Fn, FixedString... Params>
PyMethodDef method(const char* doc = nullptr) {
  return detail::Callable<Fn, Receiver::kSelf, Name, Params...>::def(0, doc);
}
template <FixedString Name, auto Fn, FixedString... Params, FixedString Text>
PyMethodDef method(Shown<Text>, const char* doc = nullptr) {
  using Bound = detail::Callable<Fn, Receiver::kSelf, Name, Params...>;
  return Bound::template def_shown<Text>(0, doc);
}

// A class method ($cls); bound classes cannot be subclassed, so the function
// does not receive the class.
template <FixedString Name, auto Fn, FixedString... Params>
PyMethodDef class_method(const char* doc = nullptr) {
  return detail::Callable<Fn, Receiver::kClass, Name, Params...>::def(METH_CLASS, doc);
}
template <FixedString Name, auto Fn, FixedString... Params, FixedString Text>
PyMethodDef class_method(Shown<Text>, const char* doc = nullptr) {
  using Bound = detail::Callable<Fn, Receiver::kClass, Name, Params...>;
  return Bound::template def_shown<Text>(METH_CLASS, doc);
}

template <FixedString Name, auto Fn, FixedString... Params>
PyMethodDef static_method(const char* doc = nullptr) {
  return detail::Callable<Fn, Receiver::kNone, Name, Params...>::def(METH_STATIC, doc);
}
template <FixedString Name, auto Fn, FixedString... Params, FixedString Text>
PyMethodDef static_method(Shown<Text>, const char* doc = nullptr) {
  using Bound = detail::Callable<Fn, Receiver::kNone, Name, Params...>;
  return Bound::template def_shown<Text>(METH_STATIC, doc);
}

// A module-level function.
template <FixedString Name, auto Fn, FixedString... Params>
PyMethodDef function(const char* doc = nullptr) {
  return detail::Callable<Fn, Receiver::kNone, Name, Params...>::def(0, doc);
}
template <FixedString Name, auto Fn, FixedString... Params, FixedString Text>
PyMethodDef function(Shown<Text>, const char* doc = nullptr) {
  using Bound = detail::Callable<Fn, Receiver::kNone, Name, Params...>;
  return Bound::template def_shown<Text>(0, doc);
}

namespace detail {

[[noreturn, gnu::cold]] void raise_cannot_delete();

// The getset pair of a property: Get(const T&) -> R; Set(T&, V), or null
// for a read-only property. The new value is converted (errors name the
// property) before the exclusive borrow is taken.
template <class T, FixedString Name, auto Get, auto Set>
struct PropertySlots {
  static PyObject* get(PyObject* self, void*) noexcept {
    return guard<PyObject*>(nullptr, [&] {
      return result_to_py([&]() -> auto {
               SharedBorrow<T> borrow(self);
               return Get(borrow.value());
             })
          .release();
    });
  }

  template <class V>
  static int set(PyObject* self, PyObject* value, void*) noexcept {
    return guard<int>(-1, [&] {
      if (value == nullptr) raise_cannot_delete();
      V converted = convert_arg<V>(Name.view(), value);
      ExclusiveBorrow<T> borrow(self);
      Set(borrow.value(), std::move(converted));
      return 0;
    });
  }
};

template <auto Member>
struct MemberTraits;
template <class T, class M, M T::*Member>
struct MemberTraits<Member> {
  using Record = T;
  using Type = M;
  static M get(const T& record) { return record.*Member; }
  static void set(T& record, M value) { record.*Member = std::move(value); }
};

}  // namespace detail

// A property computed by functions. Getter: R(const T&). Setter (optional):
// void(T&, V). Deleting raises AttributeError "can't delete attribute".
template <FixedString Name, auto Getter, auto Setter = nullptr>
PyGetSetDef property(const char* doc = nullptr) {
  using GetArgs = typename detail::FnTraits<decltype(Getter)>::Args;
  using T = std::remove_cvref_t<std::tuple_element_t<0, GetArgs>>;
  using Slots = detail::PropertySlots<T, Name, Getter, Setter>;
  constexpr bool kWritable = !std::is_null_pointer_v<decltype(Setter)>;
  if (typed_signatures_enabled()) {
    using R = typename detail::FnTraits<decltype(Getter)>::Return;
    static const std::string typed_doc = [doc] {
      if constexpr (kWritable) {
        using V = std::tuple_element_t<1, typename detail::FnTraits<decltype(Setter)>::Args>;
        return typed_property_doc(Name.view(), result_annotation<R>(), arg_annotation<V>(), doc);
      } else {
        return typed_property_doc(Name.view(), result_annotation<R>(), {}, doc);
      }
    }();
    doc = typed_doc.c_str();
  }
  if constexpr (!kWritable) {
    return {Name.chars, &Slots::get, nullptr, doc, nullptr};
  } else {
    using SetArgs = typename detail::FnTraits<decltype(Setter)>::Args;
    using V = std::remove_cvref_t<std::tuple_element_t<1, SetArgs>>;
    return {Name.chars, &Slots::get, &Slots::template set<V>, doc, nullptr};
  }
}

// A read-only property bound straight to a data member: reading returns a
// new object holding a copy of the field.
template <FixedString Name, auto Member>
PyGetSetDef member(const char* doc = nullptr) {
  using M = detail::MemberTraits<Member>;
  return property<Name, &M::get>(doc);
}

// A read-write property bound straight to a data member; the new value is
// converted with the field type's own converter.
template <FixedString Name, auto Member>
PyGetSetDef member_rw(const char* doc = nullptr) {
  using M = detail::MemberTraits<Member>;
  return property<Name, &M::get, &M::set>(doc);
}

namespace detail {

// A constructor: Fn(args...) returns T, or std::expected<T, E> for a mapped
// error type E; Names::kNames names its parameters.
template <auto Fn, class Names>
struct ConstructorOf {
  using Traits = FnTraits<decltype(Fn)>;
  using Args = typename Traits::Args;
  static constexpr std::size_t kCount = Names::kNames.size();
  static_assert(std::tuple_size_v<Args> == kCount, "one parameter name per argument");
  static constexpr std::span<const std::string_view> kNames{Names::kNames};
  static constexpr std::size_t kRequired = required_count<Args, 0>();

  static PyObject* tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
    return guard<PyObject*>(nullptr, [&] {
      std::array<PyObject*, kCount + 1> slots{};
      unpack_tuple_dict({type->tp_name, kNames, kRequired}, args, kwargs, slots.data());
      auto values = convert_all<Args, 0>(kNames, slots.data(), std::make_index_sequence<kCount>{});
      auto made = call_with<Args, 0>(
          [](auto&&... a) { return Fn(std::forward<decltype(a)>(a)...); }, values);
      using Made = decltype(made);
      if constexpr (kIsExpected<Made>) {
        if (!made) ErrorMapping<typename Made::error_type>::raise(made.error());
        using T = typename Made::value_type;
        return make_instance<T>(type, std::move(*made)).release();
      } else {
        return make_instance<Made>(type, std::move(made)).release();
      }
    });
  }

  static std::string doc(std::string_view class_name, const char* doc_text) {
    return text_signature_doc(class_name, Receiver::kNone, kNames, kRequired, doc_text);
  }

  static std::string typed_init() {
    const std::array<std::string, kCount> annotations = []<std::size_t... I>(
        std::index_sequence<I...>) {
      return std::array<std::string, kCount>{arg_annotation<std::tuple_element_t<I, Args>>()...};
    }(std::make_index_sequence<kCount>{});
    return typed_signature("__new__", kNames, annotations, kRequired, "Self");
  }
};

template <FixedString... Params>
struct ParamNames {
  static constexpr std::array<std::string_view, sizeof...(Params)> kNames{Params.view()...};
};

// The constructor of a record from its field table (base/record.h): one
// parameter per field, in table order, named and typed as the field.
template <Record T, class Fields = std::remove_cvref_t<decltype(T::kFields)>>
struct RecordFields;
template <Record T, class... F>
struct RecordFields<T, std::tuple<F...>> {
  static constexpr std::array<std::string_view, sizeof...(F)> kNames = std::apply(
      [](const auto&... field) {
        return std::array<std::string_view, sizeof...(F)>{field.name...};
      },
      T::kFields);

  static T make(typename F::Type... values) {
    T record{};
    std::apply([&](const auto&... field) { ((record.*(field.member) = std::move(values)), ...); },
               T::kFields);
    return record;
  }
};

}  // namespace detail

// A constructor from a function and its parameter names:
// Constructor<&make, "side", "amount">.
template <auto Fn, FixedString... Params>
struct Constructor : detail::ConstructorOf<Fn, detail::ParamNames<Params...>> {};

// A constructor that takes every field of T in field-table order, named as
// the fields and converted by the field types' converters, as member_rw
// setters convert them: RecordConstructor<Trader> shows
// "(avail_zol_balance, locked_zol_balance, referral_address, pay_fees_in_zol)".
// An std::optional field is an optional parameter ("name=None").
template <Record T>
struct RecordConstructor
    : detail::ConstructorOf<&detail::RecordFields<T>::make, detail::RecordFields<T>> {};

// The keyword arguments of a call: the call's dict, borrowed for the call,
// or null when none were given (an empty ** counts as none).
struct KeywordArgs {
  PyObject* dict;
};

// A constructor that takes keyword arguments only, its text signature
// "(**kwds)": Fn(KeywordArgs) returns T, or std::expected<T, E> for a mapped
// error type E. A positional argument is CPython's arity error.
template <auto Fn>
struct KeywordConstructor {
  static PyObject* tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
    return guard<PyObject*>(nullptr, [&] {
      PyObject* no_slot = nullptr;  // no named parameters: nothing is placed
      unpack_tuple_dict({type->tp_name, {}, 0}, args, nullptr, &no_slot);
      const bool given = kwargs != nullptr && PyDict_GET_SIZE(kwargs) > 0;
      auto made = Fn(KeywordArgs{given ? kwargs : nullptr});
      using Made = decltype(made);
      if constexpr (detail::kIsExpected<Made>) {
        if (!made) ErrorMapping<typename Made::error_type>::raise(made.error());
        return make_instance<typename Made::value_type>(type, std::move(*made)).release();
      } else {
        return make_instance<Made>(type, std::move(made)).release();
      }
    });
  }

  static std::string doc(std::string_view class_name, const char* doc_text) {
    std::string out(class_name);
    out += "(**kwds)\n--\n\n";
    if (doc_text != nullptr) out += doc_text;
    return out;
  }
};

}  // namespace zol::py

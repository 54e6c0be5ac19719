// Converters between Python objects and core values.
//
// One Converter<T> per type, each with
//   static constexpr const char* kTypeName;           // for messages
//   static Converted<T> from_py(PyObject* obj);       // borrowed obj
//   static Ref to_py(const T& value);                 // new reference
// and, where a result can be handed over instead of copied (a bound record,
// which may not be copyable at all), static Ref to_py(T&& value).
// from_py sets no Python error: it returns the value or a ConvertError
// naming the exception type and a short message; only the argument parser
// (args.h) raises it, prefixing TypeErrors with "argument 'name': ". to_py
// throws PythonErrorSet when CPython fails. Converters accept exactly the
// documented input types and nothing "helpfully" close to them.
#pragma once

#include <Python.h>

#include <array>
#include <concepts>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/int128.h"
#include "bind/errors.h"
#include "bind/instance.h"
#include "bind/ref.h"

namespace zol::py {

// Why a conversion failed: an exception type and message for the argument
// parser to raise, or an exception CPython itself raised during the
// conversion (a codec's UnicodeEncodeError, say), kept whole so that it
// reaches the caller as it was raised.
struct ConvertError {
  ConvertError(PyObject* exception_type, std::string text)
      : type(exception_type), message(std::move(text)) {}
  explicit ConvertError(Ref exception) : raised(std::move(exception)) {}

  PyObject* type = nullptr;  // borrowed exception type with process lifetime
  std::string message;
  Ref raised;  // null, or the exception instance taken from the error indicator
};

template <class T>
using Converted = std::expected<T, ConvertError>;

template <class T>
struct Converter;

// The message CPython gives for an object of the wrong class.
[[gnu::cold]] ConvertError wrong_type(PyObject* obj, const char* expected);
[[gnu::cold]] ConvertError integer_out_of_range();
// A failure to be raised as one of the module's exception types (`type`,
// borrowed). Should the type itself have failed to be created (null),
// SystemError stands in for it.
[[gnu::cold]] ConvertError module_failure(PyObject* type, std::string message);
// pending_failure takes the error CPython has just set (clearing the
// indicator, as converters set no error) into a ConvertError.
[[gnu::cold]] ConvertError pending_failure();

// to_py converts a value, or hands over an rvalue where its converter can.
template <class T>
Ref to_py(T&& value) {
  return Converter<std::remove_cvref_t<T>>::to_py(std::forward<T>(value));
}

// --- bool: only True and False --------------------------------------------
template <>
struct Converter<bool> {
  static constexpr const char* kTypeName = "bool";
  static Converted<bool> from_py(PyObject* obj) {
    if (obj == Py_True) return true;
    if (obj == Py_False) return false;
    return std::unexpected(wrong_type(obj, kTypeName));
  }
  static Ref to_py(bool value) { return boolean(value); }
};

// --- fixed-width integers ----------------------------------------------------
namespace detail {
// Reads a Python int as a 128-bit two's-complement value; false when it does
// not fit in 128 signed or unsigned bits (per `is_signed`).
bool read_int128(PyObject* obj, bool is_signed, unsigned char (&le)[16]);
Ref int128_to_py(const unsigned char (&le)[16], bool is_signed);
}  // namespace detail

template <class T>
  requires(std::integral<T> && !std::same_as<T, bool>) || std::same_as<T, zol::Int128> ||
          std::same_as<T, zol::UInt128>
struct Converter<T> {
  static constexpr const char* kTypeName = "int";
  static constexpr bool kSigned = std::same_as<T, zol::Int128> || std::is_signed_v<T>;

  static Converted<T> from_py(PyObject* obj) {
    if (!PyLong_Check(obj)) {
      return std::unexpected(ConvertError{
          PyExc_TypeError,
          std::string("'") + Py_TYPE(obj)->tp_name + "' object cannot be interpreted as an integer"});
    }
    if constexpr (sizeof(T) <= sizeof(long long)) {
      int overflow = 0;
      const long long v = PyLong_AsLongLongAndOverflow(obj, &overflow);
      if (overflow == 0 && !(v == -1 && PyErr_Occurred())) {
        if (in_range(v)) return static_cast<T>(v);
        return std::unexpected(integer_out_of_range());
      }
      PyErr_Clear();
      if constexpr (std::same_as<T, unsigned long long> || std::same_as<T, unsigned long>) {
        if (overflow > 0) {
          const unsigned long long u = PyLong_AsUnsignedLongLong(obj);
          if (!(u == static_cast<unsigned long long>(-1) && PyErr_Occurred())) return T(u);
          PyErr_Clear();
        }
      }
      return std::unexpected(integer_out_of_range());
    } else {
      int overflow = 0;  // most values fit a long long: skip the byte copy
      const long long small = PyLong_AsLongLongAndOverflow(obj, &overflow);
      if (overflow == 0 && !(small == -1 && PyErr_Occurred())) {
        if (kSigned || small >= 0) return static_cast<T>(small);
        return std::unexpected(integer_out_of_range());
      }
      PyErr_Clear();
      unsigned char le[16];
      if (!detail::read_int128(obj, kSigned, le)) return std::unexpected(integer_out_of_range());
      T v = 0;
      for (int i = 15; i >= 0; --i) v = T((v << 8) | le[i]);
      return v;
    }
  }

  static Ref to_py(T value) {
    if constexpr (sizeof(T) <= sizeof(long long)) {
      if constexpr (kSigned) return check(Ref::steal(PyLong_FromLongLong(value)));
      else return check(Ref::steal(PyLong_FromUnsignedLongLong(value)));
    } else {
      unsigned char le[16];
      for (int i = 0; i < 16; ++i) le[i] = static_cast<unsigned char>(value >> (8 * i));
      return detail::int128_to_py(le, kSigned);
    }
  }

 private:
  static bool in_range(long long v) {
    if constexpr (std::is_signed_v<T>) {
      return v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max();
    } else {
      return v >= 0 && static_cast<unsigned long long>(v) <= std::numeric_limits<T>::max();
    }
  }
};

// --- float -------------------------------------------------------------------
template <>
struct Converter<double> {
  static constexpr const char* kTypeName = "float";
  static Converted<double> from_py(PyObject* obj) {
    if (!PyFloat_Check(obj)) return std::unexpected(wrong_type(obj, kTypeName));
    return PyFloat_AS_DOUBLE(obj);
  }
  static Ref to_py(double value) { return check(Ref::steal(PyFloat_FromDouble(value))); }
};

// --- text --------------------------------------------------------------------
// A view of a str's UTF-8 form, valid while the argument object lives (the
// duration of the call).
template <>
struct Converter<std::string_view> {
  static constexpr const char* kTypeName = "str";
  static Converted<std::string_view> from_py(PyObject* obj);
  static Ref to_py(std::string_view value) {
    return check(Ref::steal(PyUnicode_FromStringAndSize(value.data(), Py_ssize_t(value.size()))));
  }
};

template <>
struct Converter<std::string> {
  static constexpr const char* kTypeName = "str";
  static Converted<std::string> from_py(PyObject* obj) {
    Converted<std::string_view> view = Converter<std::string_view>::from_py(obj);
    if (!view) return std::unexpected(std::move(view.error()));
    return std::string(*view);
  }
  static Ref to_py(const std::string& value) { return Converter<std::string_view>::to_py(value); }
};

// --- bytes -------------------------------------------------------------------
// A view of a bytes object's buffer, valid for the duration of the call.
struct BytesView {
  std::span<const std::uint8_t> data;
};

template <>
struct Converter<BytesView> {
  static constexpr const char* kTypeName = "bytes";
  static Converted<BytesView> from_py(PyObject* obj) {
    if (!PyBytes_Check(obj)) return std::unexpected(wrong_type(obj, kTypeName));
    return BytesView{{reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(obj)),
                      static_cast<std::size_t>(PyBytes_GET_SIZE(obj))}};
  }
  static Ref to_py(BytesView value) {
    return check(Ref::steal(PyBytes_FromStringAndSize(
        reinterpret_cast<const char*>(value.data.data()), Py_ssize_t(value.data.size()))));
  }
};

// Fixed-size byte arrays come back as bytes.
template <std::size_t N>
struct Converter<std::array<std::uint8_t, N>> {
  static Ref to_py(const std::array<std::uint8_t, N>& value) {
    return Converter<BytesView>::to_py(BytesView{value});
  }
};

// --- dict (borrowed, unconverted) -----------------------------------------
struct DictArg {
  PyObject* dict;  // borrowed
};

template <>
struct Converter<DictArg> {
  static constexpr const char* kTypeName = "dict";
  static constexpr const char* kArgAnnotation = "dict[Any, Any]";
  static Converted<DictArg> from_py(PyObject* obj) {
    if (!PyDict_Check(obj)) return std::unexpected(wrong_type(obj, kTypeName));
    return DictArg{obj};
  }
};

// --- an arbitrary object, passed through borrowed ---------------------------
template <>
struct Converter<PyObject*> {
  static constexpr const char* kTypeName = "object";
  static Converted<PyObject*> from_py(PyObject* obj) { return obj; }
};

template <>
struct Converter<Ref> {
  static Ref to_py(const Ref& value) { return value; }
};

// --- optional: None is nullopt ----------------------------------------------
template <class T>
struct Converter<std::optional<T>> {
  static constexpr const char* kTypeName = Converter<T>::kTypeName;
  static Converted<std::optional<T>> from_py(PyObject* obj) {
    if (obj == nullptr || obj == Py_None) return std::optional<T>();
    Converted<T> value = Converter<T>::from_py(obj);
    if (!value) return std::unexpected(std::move(value.error()));
    return std::optional<T>(std::move(*value));
  }
  static Ref to_py(const std::optional<T>& value) {
    return value ? zol::py::to_py(*value) : none();
  }
};

// --- results only: lists and tuples ---------------------------------------
// A vector comes back as a new list, a tuple as a new tuple, each element
// converted by its own converter.
template <class T>
struct Converter<std::vector<T>> {
  static Ref to_py(const std::vector<T>& values) {
    Ref list = check(Ref::steal(PyList_New(Py_ssize_t(values.size()))));
    for (std::size_t i = 0; i < values.size(); ++i)
      PyList_SET_ITEM(list.get(), Py_ssize_t(i), zol::py::to_py(values[i]).release());  // steals
    return list;
  }
};

// A pair comes back as a new 2-tuple.
template <class A, class B>
struct Converter<std::pair<A, B>> {
  static Ref to_py(const std::pair<A, B>& values) {
    Ref first = zol::py::to_py(values.first);
    Ref second = zol::py::to_py(values.second);
    return check(Ref::steal(PyTuple_Pack(2, first.get(), second.get())));
  }
};

template <class... T>
struct Converter<std::tuple<T...>> {
  static Ref to_py(const std::tuple<T...>& values) {
    Ref tuple = check(Ref::steal(PyTuple_New(Py_ssize_t(sizeof...(T)))));
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      // Each element is converted before it is stored; stealing keeps no count.
      (PyTuple_SET_ITEM(tuple.get(), Py_ssize_t(I), zol::py::to_py(std::get<I>(values)).release()),
       ...);
    }(std::index_sequence_for<T...>{});
    return tuple;
  }
};

// --- core results: the value, or the error raised through its mapping -----
// ErrorMapping<E> is specialised once per core error type, by the module
// that binds it (beside the converters of the error's area), with
//   [[noreturn]] static void raise(const E& error);
template <class E>
struct ErrorMapping;

template <class E>
concept MappedError = requires(const E& e) { ErrorMapping<E>::raise(e); };

template <class T, MappedError E>
struct Converter<std::expected<T, E>> {
  static Ref to_py(const std::expected<T, E>& result) {
    if (!result) ErrorMapping<E>::raise(result.error());
    if constexpr (std::is_void_v<T>) return none();
    else return zol::py::to_py(*result);
  }
  static Ref to_py(std::expected<T, E>&& result) {
    if (!result) ErrorMapping<E>::raise(result.error());
    if constexpr (std::is_void_v<T>) return none();
    else return zol::py::to_py(std::move(*result));
  }
};

// --- bound records by value: a copy of the instance's record ---------------
// record_to_copy checks `obj` as the copy does and returns its record, for
// a caller that copies it later, before any Python code runs (a batch of
// records copied at once).
template <Bound T>
Converted<const T*> record_to_copy(PyObject* obj) {
  if (!is_instance<T>(obj)) return std::unexpected(wrong_type(obj, BoundClass<T>::kName));
  if (header_of(obj)->borrow == kExclusive)
    return std::unexpected(ConvertError{PyExc_RuntimeError, "Already mutably borrowed"});
  return &value_of<T>(obj);
}

// A result handed over as an rvalue moves into the new instance, so a record
// that cannot be copied (the tree) leaves the same way as any other.
template <Bound T>
struct Converter<T> {
  static constexpr const char* kTypeName = BoundClass<T>::kName;
  static Converted<T> from_py(PyObject* obj) {
    Converted<const T*> record = record_to_copy<T>(obj);
    if (!record) return std::unexpected(std::move(record.error()));
    return **record;
  }
  static Ref to_py(const T& value) { return make_instance<T>(value); }
  static Ref to_py(T&& value) { return make_instance<T>(std::move(value)); }
};

// --- bound records by reference: the instance itself, borrowed for the call -
// A `const T&` parameter takes a shared borrow of the argument, a `T&`
// parameter an exclusive one, released when the call ends; nothing is copied.
template <Bound T, bool Exclusive>
class BorrowedArg {
 public:
  static Converted<BorrowedArg> acquire(PyObject* obj) {
    if (!is_instance<T>(obj)) return std::unexpected(wrong_type(obj, BoundClass<T>::kName));
    BorrowState& state = header_of(obj)->borrow;
    if (Exclusive ? state != 0 : state == kExclusive) {
      return std::unexpected(ConvertError{
          PyExc_RuntimeError, Exclusive ? "Already borrowed" : "Already mutably borrowed"});
    }
    state = Exclusive ? kExclusive : state + 1;
    return BorrowedArg(obj);
  }

  BorrowedArg(BorrowedArg&& other) noexcept : obj_(std::exchange(other.obj_, nullptr)) {}
  BorrowedArg& operator=(BorrowedArg&&) = delete;
  ~BorrowedArg() {
    if (obj_ == nullptr) return;
    BorrowState& state = header_of(obj_)->borrow;
    state = Exclusive ? 0 : state - 1;
  }

  std::conditional_t<Exclusive, T&, const T&> get() const { return value_of<T>(obj_); }

 private:
  explicit BorrowedArg(PyObject* obj) : obj_(obj) {}
  PyObject* obj_;  // borrowed: the call's argument vector keeps it alive; null once moved from
};

template <Bound T, bool Exclusive>
struct Converter<BorrowedArg<T, Exclusive>> {
  static constexpr const char* kTypeName = BoundClass<T>::kName;
  static Converted<BorrowedArg<T, Exclusive>> from_py(PyObject* obj) {
    return BorrowedArg<T, Exclusive>::acquire(obj);
  }
};

// ArgTraits<P> says how a C++ parameter of type P is held during a call
// (Storage, converted from the Python argument) and passed (pass).
template <class P>
struct ArgTraits {
  using Storage = std::remove_cvref_t<P>;
  static Storage&& pass(Storage& held) { return std::move(held); }
};
template <Bound T>
struct ArgTraits<const T&> {
  using Storage = BorrowedArg<T, false>;
  static const T& pass(Storage& held) { return held.get(); }
};
template <Bound T>
struct ArgTraits<T&> {
  using Storage = BorrowedArg<T, true>;
  static T& pass(Storage& held) { return held.get(); }
};

}  // namespace zol::py

// Converters between Python objects and core values.
//
// One Converter<T> per type, each with
//   static constexpr const char* kTypeName;           // for messages
//   static Converted<T> from_py(PyObject* obj);       // borrowed obj
//   static Ref to_py(const T& value);                 // new reference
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
#include <type_traits>

#include "base/error.h"
#include "base/int128.h"
#include "bind/errors.h"
#include "bind/instance.h"
#include "bind/ref.h"

namespace zol::py {

struct ConvertError {
  PyObject* type;  // borrowed exception type with process lifetime
  std::string message;
};

template <class T>
using Converted = std::expected<T, ConvertError>;

template <class T>
struct Converter;

// The message CPython gives for an object of the wrong class.
[[gnu::cold]] ConvertError wrong_type(PyObject* obj, const char* expected);
[[gnu::cold]] ConvertError integer_out_of_range();
// A failure to be raised as one of the module's exception types. Should the
// type itself fail to be created, SystemError stands in for it.
[[gnu::cold]] ConvertError module_failure(ExceptionId id, std::string message);
// The converter-side twin of raise_error: a core Error becomes
// ZolCommonError carrying its message.
[[gnu::cold]] ConvertError core_failure(const zol::Error& error);

template <class T>
Ref to_py(const T& value) {
  return Converter<std::remove_cvref_t<T>>::to_py(value);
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

// --- core results: the value, or the error raised as ZolCommonError ---------
template <class T>
struct Converter<zol::Result<T>> {
  static Ref to_py(const zol::Result<T>& result) {
    if (!result) raise_error(result.error());
    if constexpr (std::is_void_v<T>) return none();
    else return zol::py::to_py(*result);
  }
};

// --- bound records: an instance of exactly their class ----------------------
template <Bound T>
struct Converter<T> {
  static constexpr const char* kTypeName = BoundClass<T>::kName;
  static Converted<T> from_py(PyObject* obj) {
    if (!is_instance<T>(obj)) return std::unexpected(wrong_type(obj, kTypeName));
    const Instance<T>* inst = instance_of<T>(obj);
    if (inst->borrow == kExclusive)
      return std::unexpected(ConvertError{PyExc_RuntimeError, "Already mutably borrowed"});
    return inst->value;
  }
  static Ref to_py(const T& value) { return make_instance<T>(value); }
};

}  // namespace zol::py

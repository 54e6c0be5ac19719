// A list argument: a sequence (not a str) of instances of one bound class,
// copied in order. A str is a sequence too, but never of instances, and is
// refused as a whole.
#pragma once

#include <Python.h>

#include <string>
#include <utility>
#include <vector>

#include "bind/convert.h"
#include "bind/instance.h"

namespace zol::py {

template <Bound T>
struct ListOf {
  std::vector<T> values;
};

template <Bound T>
struct Converter<ListOf<T>> {
  static constexpr const char* kTypeName = "Sequence";
  static std::string arg_annotation() {
    return std::string("Sequence[") + BoundClass<T>::kName + "]";
  }
  static Converted<ListOf<T>> from_py(PyObject* obj) {
    if (PyUnicode_Check(obj))
      return std::unexpected(ConvertError{PyExc_TypeError, "Can't extract `str` to `Vec`"});
    if (!PySequence_Check(obj)) return std::unexpected(wrong_type(obj, kTypeName));
    Ref fast = Ref::steal(PySequence_Fast(obj, "expected a sequence"));
    if (!fast) return std::unexpected(pending_failure());
    const Py_ssize_t size = PySequence_Fast_GET_SIZE(fast.get());
    PyObject** elements = PySequence_Fast_ITEMS(fast.get());  // borrowed from `fast`
    ListOf<T> out;
    out.values.reserve(static_cast<std::size_t>(size));
    for (Py_ssize_t i = 0; i < size; ++i) {
      Converted<T> value = Converter<T>::from_py(elements[i]);
      if (!value) return std::unexpected(std::move(value.error()));
      out.values.push_back(std::move(*value));
    }
    return out;
  }
};

}  // namespace zol::py

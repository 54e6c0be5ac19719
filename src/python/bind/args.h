// Argument parsing with CPython's own conventions.
//
// A callable declares its parameter names once (function.h builds the list
// from the binding table). unpack_* places each argument in its slot, raising
// CPython's usual TypeErrors for arity and keyword problems; convert_arg
// converts one slot, prefixing TypeErrors with "argument 'name': ". A
// successful call allocates nothing.
#pragma once

#include <Python.h>

#include <span>
#include <string_view>

#include "bind/convert.h"
#include "bind/errors.h"

namespace zol::py {

struct ParamList {
  std::string_view function;              // name used in messages, e.g. "get_bit"
  std::span<const std::string_view> names;
  std::size_t required;                   // the first `required` names must be given
};

// unpack_fastcall fills slots[0..names.size()) from a vectorcall argument
// vector: borrowed objects, null for omitted optional parameters.
void unpack_fastcall(const ParamList& params, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames, PyObject** slots);

// unpack_tuple_dict does the same for the (args, kwargs) form of tp_new.
void unpack_tuple_dict(const ParamList& params, PyObject* args, PyObject* kwargs,
                       PyObject** slots);

// raise_argument_error raises a conversion failure of the parameter `name`:
// a TypeError gets the "argument 'name': " prefix, any other exception
// passes unchanged.
[[noreturn, gnu::cold]] void raise_argument_error(std::string_view name, const ConvertError& error);

// raise_conversion_failure raises a conversion failure as it stands, for
// operands that are not named parameters.
[[noreturn, gnu::cold]] void raise_conversion_failure(const ConvertError& error);

// convert_arg converts the object in one slot (null when omitted, allowed
// only for optional parameters).
template <class T>
T convert_arg(std::string_view name, PyObject* obj) {
  Converted<T> value = Converter<T>::from_py(obj);
  if (!value) raise_argument_error(name, value.error());
  return std::move(*value);
}

}  // namespace zol::py

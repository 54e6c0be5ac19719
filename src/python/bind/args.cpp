/*
 * Maps a call's positional and keyword arguments onto a fixed array of parameter slots, raising
 * CPython-style TypeErrors for arity and naming problems. Both unpack functions run three steps in
 * order: positional arguments fill the leading slots and null the rest, each keyword is matched by
 * name into an empty slot, then the first `required` slots are checked. raise_argument_error and
 * raise_conversion_failure turn a converter's ConvertError into the exception the caller sees.
 */
#include "bind/args.h"

#include <string>

namespace zol::py {
namespace {

std::string call_name(const ParamList& params) { return std::string(params.function) + "()"; }

// With names {"a", "b"}, required 1 and 3 given, this reads "f() takes at most 2 positional
// arguments (3 given)"; with required 2 it says "exactly".
[[noreturn, gnu::cold]] void raise_too_many_positional(const ParamList& params, Py_ssize_t given) {
  const std::size_t max = params.names.size();
  std::string message = call_name(params);
  if (max == 0) {
    message += " takes no arguments";
  } else {
    message += max == params.required ? " takes exactly " : " takes at most ";
    message += std::to_string(max) + (max == 1 ? " positional argument" : " positional arguments");
  }
  message += " (" + std::to_string(given) + " given)";
  raise(PyExc_TypeError, message);
}

[[noreturn, gnu::cold]] void raise_unexpected_keyword(const ParamList& params, PyObject* key) {
  if (!PyUnicode_Check(key)) raise(PyExc_TypeError, "keywords must be strings");
  const char* utf8 = PyUnicode_AsUTF8(key);
  if (utf8 == nullptr) throw_python_error();
  raise(PyExc_TypeError, call_name(params) + " got an unexpected keyword argument '" +
                             std::string(utf8) + "'");
}

[[noreturn, gnu::cold]] void raise_given_twice(const ParamList& params, std::size_t index) {
  raise(PyExc_TypeError, "argument for " + call_name(params) + " given by name ('" +
                             std::string(params.names[index]) + "') and position (" +
                             std::to_string(index + 1) + ")");
}

[[noreturn, gnu::cold]] void raise_missing(const ParamList& params, std::size_t index) {
  raise(PyExc_TypeError, call_name(params) + " missing required argument '" +
                             std::string(params.names[index]) + "' (pos " +
                             std::to_string(index + 1) + ")");
}

// Index of the parameter named by `key` (a str), or names.size().
std::size_t find_param(const ParamList& params, PyObject* key) {
  // A non-str key returns names.size(), so place_keyword goes to raise_unexpected_keyword, which
  // reports "keywords must be strings".
  if (!PyUnicode_Check(key)) return params.names.size();
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(key, &size);
  if (utf8 == nullptr) {
    // The unencodable key is treated as unknown here; raise_unexpected_keyword then encodes it
    // again, and that second failure is what propagates.
    PyErr_Clear();
    return params.names.size();
  }
  const std::string_view name(utf8, static_cast<std::size_t>(size));
  for (std::size_t i = 0; i < params.names.size(); ++i)
    if (params.names[i] == name) return i;
  return params.names.size();
}

void place_keyword(const ParamList& params, PyObject* key, PyObject* value, PyObject** slots) {
  const std::size_t index = find_param(params, key);
  if (index == params.names.size()) raise_unexpected_keyword(params, key);
  // A slot already filled, as with f(1, a=2) for a first parameter named a, is reported as given
  // by name and position.
  if (slots[index] != nullptr) raise_given_twice(params, index);
  slots[index] = value;
}

void place_positional(const ParamList& params, PyObject* const* args, Py_ssize_t nargs,
                      PyObject** slots) {
  if (static_cast<std::size_t>(nargs) > params.names.size())
    raise_too_many_positional(params, nargs);
  // Every slot is written, so keyword placement and check_required never read whatever the
  // caller's buffer held before.
  for (std::size_t i = 0; i < params.names.size(); ++i)
    slots[i] = i < static_cast<std::size_t>(nargs) ? args[i] : nullptr;
}

void check_required(const ParamList& params, PyObject** slots) {
  for (std::size_t i = 0; i < params.required; ++i)
    if (slots[i] == nullptr) raise_missing(params, i);
}

}  // namespace

void unpack_fastcall(const ParamList& params, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames, PyObject** slots) {
  // Positional placement must run first because it nulls the slots that place_keyword tests to
  // detect a duplicate.
  place_positional(params, args, nargs, slots);
  if (kwnames != nullptr) {
    const Py_ssize_t nkw = PyTuple_GET_SIZE(kwnames);
    // Vectorcall stores the keyword values right after the nargs positional ones, in kwnames
    // order.
    for (Py_ssize_t k = 0; k < nkw; ++k)
      place_keyword(params, PyTuple_GET_ITEM(kwnames, k), args[nargs + k], slots);
  }
  check_required(params, slots);
}

void unpack_tuple_dict(const ParamList& params, PyObject* args, PyObject* kwargs,
                       PyObject** slots) {
  place_positional(params, &PyTuple_GET_ITEM(args, 0), PyTuple_GET_SIZE(args), slots);
  if (kwargs != nullptr) {
    Py_ssize_t pos = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(kwargs, &pos, &key, &value)) place_keyword(params, key, value, slots);
  }
  check_required(params, slots);
}

void raise_argument_error(std::string_view name, const ConvertError& error) {
  const std::string prefix = "argument '" + std::string(name) + "': ";
  // A TypeError raised inside the conversion becomes a new TypeError with the prefix and its str()
  // text; if that text has no UTF-8 form, nothing follows the prefix.
  if (PyObject* raised = error.raised.get()) {
    if (PyErr_GivenExceptionMatches(raised, PyExc_TypeError)) {
      Ref text = check(Ref::steal(PyObject_Str(raised)));
      Converted<std::string_view> message = Converter<std::string_view>::from_py(text.get());
      raise(PyExc_TypeError, prefix + (message ? std::string(*message) : std::string()));
    }
  }
  // Other raised exceptions, and message-only errors of other types such as OverflowError, go out
  // unprefixed; only a message-only TypeError reaches the prefixed raise below.
  if (error.raised || error.type != PyExc_TypeError) raise_conversion_failure(error);
  raise(PyExc_TypeError, prefix + error.message);
}

void raise_conversion_failure(const ConvertError& error) {
  if (PyObject* raised = error.raised.get()) {
    // Setting the instance with its own type re-raises the kept exception object itself, with the
    // traceback pending_failure attached.
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(raised)), raised);
    throw_python_error();
  }
  raise(error.type, error.message);
}

}  // namespace zol::py

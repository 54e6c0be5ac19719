// Plain Python data <-> JSON values.
//
// The `json` property of request classes returns a record's serialized form
// as plain Python objects (to_py of an ordered_json); `from_dict` readers
// take plain Python data (JsonArg) and hand it to the core's deserializer.
// Objects keep their key order both ways.
#pragma once

#include <Python.h>

#include <string>

#include <nlohmann/json.hpp>

#include "bind/convert.h"

namespace zol::py {

// Deepest nesting of lists and mappings accepted from Python.
inline constexpr int kMaxJsonDepth = 64;

// A JSON value read from plain Python data: str, int (within 64 bits),
// float, bool, None, list and dict with str keys, inside a dict. An argument
// that is not a dict is a TypeError naming the parameter; anything else
// that does not fit, and nesting deeper than kMaxJsonDepth, is a ValueError
// describing the mismatch.
struct JsonArg {
  nlohmann::ordered_json value;
};

template <>
struct Converter<JsonArg> {
  static constexpr const char* kTypeName = "dict";
  static constexpr const char* kArgAnnotation = "dict[str, Any]";
  static Converted<JsonArg> from_py(PyObject* obj);
};

// json_from_py reads plain Python data as JSON, with JsonArg's rules and
// messages; on failure `where` holds the path of the offending value below
// `obj` ("c.actions[2]"), empty when it is `obj` itself, for readers whose
// errors name where a document is wrong.
Converted<nlohmann::ordered_json> json_from_py(PyObject* obj, std::string& where);

// A from_dict reader's mismatch, raised as ValueError carrying the reader's
// description; a wrapper returns std::expected<T, DictMismatch>.
struct DictMismatch {
  std::string message;
};

template <>
struct ErrorMapping<DictMismatch> {
  [[noreturn, gnu::cold]] static void raise(const DictMismatch& mismatch) {
    zol::py::raise(PyExc_ValueError, mismatch.message);
  }
};

// JSON out: objects become dicts with str keys in order, arrays lists,
// strings str, numbers int or float, booleans bool, null None.
template <>
struct Converter<nlohmann::ordered_json> {
  static constexpr const char* kResultAnnotation = "dict[str, Any]";
  static Ref to_py(const nlohmann::ordered_json& value);
};

}  // namespace zol::py

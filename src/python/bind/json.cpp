/*
 * Converts between plain Python data and ordered JSON values in both directions. read walks Python
 * objects recursively, mapping None, bool, int, float, str, list and dict to JSON and limiting
 * depth; when a child fails, each enclosing call adds that child's step to a path string as the
 * recursion unwinds. write builds new Python objects from a JSON value. JsonArg's converter
 * requires a dict and keeps no path, while json_from_py clears the caller's path and fills it on
 * failure.
 */
#include "bind/json.h"

#include <string>

namespace zol::py {
namespace {

using Json = nlohmann::ordered_json;

ConvertError mismatch(std::string message) { return {PyExc_ValueError, std::move(message)}; }

ConvertError unsupported(PyObject* obj) {
  return mismatch(std::string("invalid type: '") + Py_TYPE(obj)->tp_name +
                  "' is not str, int, float, bool, None, list or dict");
}

// locate prepends the step to a failing child (a member name or "[i]") to
// the path below it, when the caller wants the path.
void locate(std::string* where, std::string step) {
  if (where == nullptr) return;
  // Steps join with a dot unless the path below starts with an index: "[2]", then "actions", then
  // "c" give "actions[2]" and then "c.actions[2]".
  if (!where->empty() && where->front() != '[') step += '.';
  step += *where;
  *where = std::move(step);
}

std::string element_step(Py_ssize_t index) {
  std::string step(1, '[');
  step += std::to_string(index);
  step += ']';
  return step;
}

// read runs no Python code (only type checks and cached UTF-8 forms), so the
// containers it walks cannot change under it and borrowed items stay valid.
Converted<Json> read(PyObject* obj, int depth, std::string* where) {
  // Depth is 0 at the top and rises by one per list or dict entered, so any value at depth 65
  // fails, even a scalar.
  if (depth > kMaxJsonDepth) return std::unexpected(mismatch("nesting is too deep"));
  if (obj == Py_None) return Json(nullptr);
  // Tested before PyLong_Check because bool is a subclass of int; True and False are singletons,
  // so identity suffices.
  if (obj == Py_True || obj == Py_False) return Json(obj == Py_True);
  if (PyLong_Check(obj)) {
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(obj, &overflow);
    // -1 is a valid result, and it counts as a failure only when an error is also set.
    if (overflow == 0 && !(v == -1 && PyErr_Occurred())) return Json(v);
    PyErr_Clear();
    // Positive overflow retries as unsigned, so 2**64-1 becomes number_unsigned while 2**64, or
    // anything below -2**63, is out of range.
    if (overflow > 0) {
      const unsigned long long u = PyLong_AsUnsignedLongLong(obj);
      if (!(u == static_cast<unsigned long long>(-1) && PyErr_Occurred())) return Json(u);
      PyErr_Clear();
    }
    return std::unexpected(mismatch("integer out of range"));
  }
  if (PyFloat_Check(obj)) return Json(PyFloat_AS_DOUBLE(obj));
  if (PyUnicode_Check(obj)) {
    Converted<std::string_view> text = Converter<std::string_view>::from_py(obj);
    // The string converter's own error passes through unchanged.
    if (!text) return std::unexpected(std::move(text.error()));
    return Json(std::string(*text));
  }
  if (PyList_Check(obj)) {
    Json array = Json::array();
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(obj); ++i) {
      Converted<Json> element = read(PyList_GET_ITEM(obj, i), depth + 1, where);
      if (!element) {
        locate(where, element_step(i));
        return element;
      }
      array.push_back(std::move(*element));
    }
    return array;
  }
  if (PyDict_Check(obj)) {
    Json object = Json::object();
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    while (PyDict_Next(obj, &pos, &key, &value)) {
      Converted<std::string_view> name = Converter<std::string_view>::from_py(key);
      // A non-str key replaces the converter's error with this message, and no path step is added
      // for it.
      if (!name) return std::unexpected(mismatch("mapping keys must be str"));
      Converted<Json> member = read(value, depth + 1, where);
      if (!member) {
        // An empty key appears as "" so that its step stays visible in the path.
        locate(where, name->empty() ? std::string("\"\"") : std::string(*name));
        return member;
      }
      // Dict keys are unique already: append instead of the ordered object's
      // lookup-then-insert, which is linear per key.
      object.get_ref<Json::object_t&>().emplace_back(std::string(*name), std::move(*member));
    }
    return object;
  }
  return std::unexpected(unsupported(obj));
}

// Each case returns a new reference; any failed Python call raises through throw_python_error or
// check.
Ref write(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return none();
    case Json::value_t::boolean: return boolean(value.get<bool>());
    case Json::value_t::number_integer: return to_py(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return to_py(value.get<std::uint64_t>());
    case Json::value_t::number_float: return to_py(value.get<double>());
    case Json::value_t::string: return to_py(std::string_view(value.get_ref<const std::string&>()));
    case Json::value_t::array: {
      Ref list = check(Ref::steal(PyList_New(0)));
      for (const Json& element : value)
        if (PyList_Append(list.get(), write(element).get()) != 0) throw_python_error();
      return list;
    }
    case Json::value_t::object: {
      Ref dict = check(Ref::steal(PyDict_New()));
      for (const auto& [name, member] : value.items()) {
        Ref key = to_py(std::string_view(name));
        if (PyDict_SetItem(dict.get(), key.get(), write(member).get()) != 0) throw_python_error();
      }
      return dict;
    }
    // These kinds have no Python form and fall through to raise_internal.
    case Json::value_t::binary:
    case Json::value_t::discarded: break;
  }
  raise_internal("JSON value without a Python form");
}

}  // namespace

Converted<JsonArg> Converter<JsonArg>::from_py(PyObject* obj) {
  // Not a dict at all is a wrong argument; what is inside one is data.
  if (!PyDict_Check(obj)) return std::unexpected(wrong_type(obj, kTypeName));
  // A null path means read records no location for a failure.
  Converted<Json> value = read(obj, 0, nullptr);
  if (!value) return std::unexpected(std::move(value.error()));
  return JsonArg{std::move(*value)};
}

Converted<nlohmann::ordered_json> json_from_py(PyObject* obj, std::string& where) {
  where.clear();
  return read(obj, 0, &where);
}

Ref Converter<nlohmann::ordered_json>::to_py(const nlohmann::ordered_json& value) {
  return write(value);
}

}  // namespace zol::py

// from_json of the request classes: a record read back from its dictionary
// form, the inverse of its `json` property.
#pragma once

#include <Python.h>

#include <string>

#include "bind/convert.h"
#include "bind/json.h"
#include "exceptions.h"
#include "requests/request_reader.h"

namespace zol::py {

// A request's dictionary form: a dict of plain data (str, int, bool, None,
// list, dict). Another class than dict is a TypeError naming the argument;
// anything inside that is not plain data is ZolCommonError naming where,
// like the core reader's faults.
struct RequestDocument {
  nlohmann::ordered_json value;
};

template <>
struct Converter<RequestDocument> {
  static constexpr const char* kTypeName = "dict";
  static constexpr const char* kArgAnnotation = "dict[str, Any]";
  static Converted<RequestDocument> from_py(PyObject* obj) {
    if (!PyDict_Check(obj)) return std::unexpected(wrong_type(obj, kTypeName));
    std::string where;
    Converted<nlohmann::ordered_json> value = json_from_py(obj, where);
    if (value) return RequestDocument{std::move(*value)};
    ConvertError& error = value.error();
    if (error.type == nullptr) return std::unexpected(std::move(error));  // already raised
    return std::unexpected(core_failure(
        zol::Error::other((where.empty() ? std::string("document") : where) + ": " +
                          error.message)));
  }
};

template <class T>
zol::Result<T> request_from_json(RequestDocument document) {
  return requests::from_json<T>(document.value);
}

inline constexpr const char* kFromJsonDoc =
    "Reads a request back from its dictionary form: the inverse of json, so that "
    "from_json(x.json) holds the same fields as x. Each member must hold what json writes "
    "there; texts are read as the constructor reads them (amounts are recorded to 6 places). "
    "A document of another shape raises ZolCommonError naming the path of the offending "
    "member, such as \"c.amount: Invalid value for decimal\" or \"t: unknown tag 'Foo'\".";

}  // namespace zol::py

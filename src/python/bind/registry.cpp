/*
 * Holds the process's single Registry, a function-local static, and creates exception types into
 * their slots, the internal error among them.
 */
#include "bind/registry.h"

#include <string>

#include "bind/errors.h"

namespace zol::py {

Registry& registry() {
  static Registry instance;
  return instance;
}

namespace detail {

void create_exception_type(PyObject*& slot, const char* dotted_name, PyObject* base,
                           const char* doc) {
  // A filled slot is left as it is, so a second call creates no second type.
  if (slot != nullptr) return;
  slot = PyErr_NewExceptionWithDoc(dotted_name, doc, base, nullptr);
  if (slot == nullptr) throw_python_error();
}

}  // namespace detail

void create_internal_error_type(std::string_view module_name) {
  const std::string dotted_name = std::string(module_name) + ".InternalError";
  detail::create_exception_type(registry().internal_error, dotted_name.c_str(),
                                PyExc_BaseException,
                                "A broken internal invariant of the native module.");
}

}  // namespace zol::py

#include "bind/errors.h"

#include <exception>
#include <string>

namespace zol::py {
namespace {

// The exception types exist from the start of the import; SystemError stands
// in for one only while they are being created.
PyObject* type_or_system_error(PyObject* type) { return type != nullptr ? type : PyExc_SystemError; }

void set_internal_error(const char* message) noexcept {
  PyErr_SetString(type_or_system_error(internal_error_type()), message);
}

}  // namespace

void throw_python_error() {
  // Some CPython calls may fail without setting an error; never let the
  // interpreter see a null result with no exception.
  if (!PyErr_Occurred()) set_internal_error("call failed without an error");
  throw PythonErrorSet{};
}

void raise(PyObject* type, std::string_view message) {
  Ref text = Ref::steal(PyUnicode_FromStringAndSize(message.data(), Py_ssize_t(message.size())));
  if (text) PyErr_SetObject(type_or_system_error(type), text.get());
  throw_python_error();
}

void raise_internal(std::string_view message) { raise(internal_error_type(), message); }

void raise_borrow_conflict(bool wanted_exclusive) {
  raise(PyExc_RuntimeError, wanted_exclusive ? "Already borrowed" : "Already mutably borrowed");
}

namespace detail {

void set_error_from_current_exception() noexcept {
  try {
    throw;
  } catch (const PythonErrorSet&) {
    if (!PyErr_Occurred()) set_internal_error("error flagged but not set");
  } catch (const zol::InternalError& e) {
    set_internal_error(e.what());
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    set_internal_error(e.what());
  } catch (...) {
    set_internal_error("unknown C++ exception");
  }
}

}  // namespace detail
}  // namespace zol::py

#include "byte_values.h"

namespace zol::py::detail {

ConvertError zol_error_convert(const zol::Error& error) {
  PyObject* type = exception_type(ExceptionId::kZolCommon);
  if (type == nullptr) {
    // Creating the exception type failed; report that failure instead.
    PyErr_Clear();
    type = PyExc_SystemError;
  }
  return {type, error.message()};
}

}  // namespace zol::py::detail

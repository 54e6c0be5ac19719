#include "bind/convert.h"

namespace zol::py {

ConvertError wrong_type(PyObject* obj, const char* expected) {
  std::string message = "'";
  message.append(Py_TYPE(obj)->tp_name).append("' object is not an instance of '");
  message.append(expected).append("'");
  return {PyExc_TypeError, std::move(message)};
}

ConvertError integer_out_of_range() {
  return {PyExc_OverflowError, zol::Error::try_from_int().message()};
}

ConvertError module_failure(ExceptionId id, std::string message) {
  PyObject* type = exception_type(id);
  if (type == nullptr) {
    PyErr_Clear();  // converters set no error; the stand-in reports it
    type = PyExc_SystemError;
  }
  return {type, std::move(message)};
}

ConvertError core_failure(const zol::Error& error) {
  return module_failure(ExceptionId::kZolCommon, error.message());
}

Converted<std::string_view> Converter<std::string_view>::from_py(PyObject* obj) {
  if (!PyUnicode_Check(obj)) return std::unexpected(wrong_type(obj, kTypeName));
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(obj, &size);
  if (utf8 == nullptr) {
    // Lone surrogates have no UTF-8 form.
    PyErr_Clear();
    return std::unexpected(ConvertError{PyExc_UnicodeEncodeError, "surrogates not allowed"});
  }
  return std::string_view(utf8, static_cast<std::size_t>(size));
}

namespace detail {

bool read_int128(PyObject* obj, bool is_signed, unsigned char (&le)[16]) {
  if (!is_signed && _PyLong_Sign(obj) < 0) return false;
  if (_PyLong_AsByteArray(reinterpret_cast<PyLongObject*>(obj), le, 16, /*little_endian=*/1,
                          is_signed ? 1 : 0) != 0) {
    PyErr_Clear();
    return false;
  }
  return true;
}

Ref int128_to_py(const unsigned char (&le)[16], bool is_signed) {
  return check(Ref::steal(_PyLong_FromByteArray(le, 16, /*little_endian=*/1, is_signed ? 1 : 0)));
}

}  // namespace detail
}  // namespace zol::py

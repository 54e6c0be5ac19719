/*
 * Builds the ConvertError values that converters return, captures an exception CPython has just
 * set into one, and converts Python ints to and from 16 little-endian bytes for 128-bit values.
 * From 3.13 the byte conversion uses CPython's native-bytes API; earlier versions split the value
 * into a low and a high 64-bit half.
 */
#include "bind/convert.h"

#include "base/error.h"

namespace zol::py {

// For an int passed where "str" is expected: "'int' object is not an instance of 'str'".
ConvertError wrong_type(PyObject* obj, const char* expected) {
  std::string message = "'";
  message.append(Py_TYPE(obj)->tp_name).append("' object is not an instance of '");
  message.append(expected).append("'");
  return {PyExc_TypeError, std::move(message)};
}

ConvertError integer_out_of_range() {
  return {PyExc_OverflowError, zol::Error::try_from_int().message()};
}

ConvertError module_failure(PyObject* type, std::string message) {
  if (type == nullptr) {
    PyErr_Clear();  // converters set no error; the stand-in reports it
    type = PyExc_SystemError;
  }
  return {type, std::move(message)};
}

// PyErr_Fetch returns type, value and traceback separately, and the value may not yet be an
// instance; normalizing makes it one, and the traceback is stored back on it so the kept exception
// still carries it when re-raised.
ConvertError pending_failure() {
  PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  Ref owned_type = Ref::steal(type);
  Ref owned_traceback = Ref::steal(traceback);
  Ref exception = Ref::steal(value);
  // With no error set at all, a SystemError message is returned instead.
  if (!exception) return {PyExc_SystemError, "conversion failed without an error"};
  if (owned_traceback) PyException_SetTraceback(exception.get(), owned_traceback.get());
  return ConvertError(std::move(exception));
}

Converted<std::string_view> Converter<std::string_view>::from_py(PyObject* obj) {
  if (!PyUnicode_Check(obj)) return std::unexpected(wrong_type(obj, kTypeName));
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(obj, &size);
  // Lone surrogates have no UTF-8 form: the codec's UnicodeEncodeError says so.
  if (utf8 == nullptr) return std::unexpected(pending_failure());
  return std::string_view(utf8, static_cast<std::size_t>(size));
}

namespace detail {

#if PY_VERSION_HEX >= 0x030D0000

bool read_int128(PyObject* obj, bool is_signed, unsigned char (&le)[16]) {
  const int flags = Py_ASNATIVEBYTES_LITTLE_ENDIAN |
                    (is_signed ? 0 : Py_ASNATIVEBYTES_UNSIGNED_BUFFER | Py_ASNATIVEBYTES_REJECT_NEGATIVE);
  // The call returns the byte count the value needs, or -1 on error, which for unsigned targets
  // includes any negative value because of REJECT_NEGATIVE.
  const Py_ssize_t needed = PyLong_AsNativeBytes(obj, le, 16, flags);
  if (needed < 0) {
    PyErr_Clear();
    return false;
  }
  // 2**127 needs 17 bytes as signed, so false, but 16 as unsigned, so true.
  return needed <= 16;
}

Ref int128_to_py(const unsigned char (&le)[16], bool is_signed) {
  const int flags = Py_ASNATIVEBYTES_LITTLE_ENDIAN | (is_signed ? 0 : Py_ASNATIVEBYTES_UNSIGNED_BUFFER);
  return check(Ref::steal(is_signed ? PyLong_FromNativeBytes(le, 16, flags)
                                    : PyLong_FromUnsignedNativeBytes(le, 16, flags)));
}

#else  // before 3.13 the public API has no byte-array conversion: go by halves

bool read_int128(PyObject* obj, bool is_signed, unsigned char (&le)[16]) {
  // obj = high * 2^64 + low with 0 <= low < 2^64; >> floors, so high keeps
  // the sign and must fit 64 signed (or, unsigned, 64 unsigned) bits.
  const unsigned long long low = PyLong_AsUnsignedLongLongMask(obj);
  if (low == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
    PyErr_Clear();
    return false;
  }
  Ref shift = Ref::steal(PyLong_FromLong(64));
  // A failed shift leaves high_obj null and counts as not fitting.
  Ref high_obj = shift ? Ref::steal(PyNumber_Rshift(obj, shift.get())) : Ref();
  if (!high_obj) {
    PyErr_Clear();
    return false;
  }
  unsigned long long high = 0;
  // For -1, low is 2^64-1 and high is -1, which fits signed and yields sixteen 0xFF bytes;
  // unsigned, PyLong_AsUnsignedLongLong refuses -1 and the read fails.
  if (is_signed) {
    int overflow = 0;
    const long long h = PyLong_AsLongLongAndOverflow(high_obj.get(), &overflow);
    if (overflow != 0 || (h == -1 && PyErr_Occurred())) {
      PyErr_Clear();
      return false;
    }
    high = static_cast<unsigned long long>(h);
  } else {
    high = PyLong_AsUnsignedLongLong(high_obj.get());  // refuses negative values
    if (high == static_cast<unsigned long long>(-1) && PyErr_Occurred()) {
      PyErr_Clear();
      return false;
    }
  }
  for (int i = 0; i < 8; ++i) {
    le[i] = static_cast<unsigned char>(low >> (8 * i));
    le[8 + i] = static_cast<unsigned char>(high >> (8 * i));
  }
  return true;
}

Ref int128_to_py(const unsigned char (&le)[16], bool is_signed) {
  unsigned long long low = 0, high = 0;
  // Rebuilds each half from its most significant byte down; the high half read as signed carries
  // the sign, so sixteen 0xFF bytes give -(2^64) OR (2^64-1), which is -1.
  for (int i = 7; i >= 0; --i) {
    low = (low << 8) | le[i];
    high = (high << 8) | le[8 + i];
  }
  Ref high_obj = check(Ref::steal(is_signed ? PyLong_FromLongLong(static_cast<long long>(high))
                                            : PyLong_FromUnsignedLongLong(high)));
  Ref shift = check(Ref::steal(PyLong_FromLong(64)));
  Ref shifted = check(Ref::steal(PyNumber_Lshift(high_obj.get(), shift.get())));
  Ref low_obj = check(Ref::steal(PyLong_FromUnsignedLongLong(low)));
  return check(Ref::steal(PyNumber_Or(shifted.get(), low_obj.get())));
}

#endif

}  // namespace detail
}  // namespace zol::py

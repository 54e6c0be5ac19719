// Python values to decimals: the conversion rules shared by the Decimal
// constructor, its operators and every amount argument of other classes.
#include "decimal.h"

#include "base/int128.h"

namespace zol::py {

using zol::decimal::Decimal;
using zol::decimal::DecimalErrorKind;

namespace {

using Failure = DecimalConversionFailure;

constexpr const char* kIntegerTooLarge =
    "internal invariant failed: integer magnitude below 2^96 for decimal";

// read_value copies the value of a Decimal instance; a value that is being
// replaced (inside __setstate__) cannot be read.
std::expected<Decimal, ConvertError> read_value(PyObject* obj) {
  if (instance_of<PyDecimal>(obj)->borrow == kExclusive) {
    return std::unexpected(ConvertError{PyExc_RuntimeError, "Already mutably borrowed"});
  }
  return decimal_value(obj);
}

// Reads a Python int into 128 signed bits; false when it does not fit.
bool int_to_int128(PyObject* integer, zol::Int128* out) {
  int overflow = 0;
  const long long small = PyLong_AsLongLongAndOverflow(integer, &overflow);
  if (overflow == 0) {
    if (small == -1 && PyErr_Occurred()) {
      PyErr_Clear();
      return false;
    }
    *out = small;
    return true;
  }
  unsigned char le[16];
  if (!detail::read_int128(integer, /*is_signed=*/true, le)) return false;
  zol::UInt128 v = 0;
  for (int i = 15; i >= 0; --i) v = (v << 8) | le[i];
  *out = static_cast<zol::Int128>(v);
  return true;
}

std::expected<Decimal, Failure> from_int128(zol::Int128 v) {
  const zol::UInt128 magnitude = v < 0 ? zol::UInt128(0) - zol::UInt128(v) : zol::UInt128(v);
  if (magnitude > zol::decimal::kMaxMantissa) {
    return std::unexpected(Failure{DecimalErrorKind::kInvalidValue, true});
  }
  return Decimal::from_parts_unchecked(magnitude, 0, v < 0);
}

std::expected<Decimal, Failure> from_text(PyObject* text) {
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(text, &size);
  if (utf8 == nullptr) {  // lone surrogates: not decimal text either way
    PyErr_Clear();
    return std::unexpected(Failure{DecimalErrorKind::kInvalidValue});
  }
  auto parsed = zol::decimal::parse_decimal({utf8, static_cast<std::size_t>(size)});
  if (!parsed) return std::unexpected(Failure{parsed.error().kind});
  return *parsed;
}

// from_float_value converts anything whose float value CPython can compute;
// objects without one fall through to the unsupported-type error.
std::expected<Decimal, Failure> from_float_value(PyObject* obj) {
  const double x = PyFloat_AsDouble(obj);
  if (x == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    return std::unexpected(Failure{DecimalErrorKind::kUnsupportedType});
  }
  auto converted = zol::decimal::from_double(x);
  if (!converted) return std::unexpected(Failure{converted.error().kind});
  return *converted;
}

}  // namespace

std::expected<Decimal, Failure> decimal_from_python(PyObject* obj) {
  if (is_decimal(obj)) return decimal_value(obj);
  if (PyUnicode_Check(obj)) return from_text(obj);
  if (PyFloat_Check(obj)) return from_float_value(obj);
  if (PyLong_Check(obj)) {
    zol::Int128 v;
    if (int_to_int128(obj, &v)) return from_int128(v);
    return from_float_value(obj);
  }
  if (PyIndex_Check(obj)) {
    Ref index = Ref::steal(PyNumber_Index(obj));
    if (!index) {
      PyErr_Clear();
    } else {
      zol::Int128 v;
      if (int_to_int128(index.get(), &v)) return from_int128(v);
      return from_float_value(index.get());
    }
  }
  return from_float_value(obj);
}

void raise_decimal_failure(Failure failure) {
  if (failure.internal) raise(ExceptionId::kInternal, kIntegerTooLarge);
  raise_decimal_error(zol::decimal::DecimalError{failure.kind});
}

void raise_decimal_error(zol::decimal::DecimalError error) {
  raise(ExceptionId::kDecimal, error.message());
}

Converted<Decimal> Converter<Decimal>::from_py(PyObject* obj) {
  auto value = decimal_from_python(obj);
  if (value) return *value;
  if (value.error().internal) {
    PyObject* internal = exception_type(ExceptionId::kInternal);
    if (internal == nullptr) PyErr_Clear();
    return std::unexpected(
        ConvertError{internal != nullptr ? internal : PyExc_SystemError, kIntegerTooLarge});
  }
  const zol::decimal::DecimalError error{value.error().kind};
  return std::unexpected(ConvertError{PyExc_TypeError, std::string(error.message())});
}

Converted<DecimalInstance> Converter<DecimalInstance>::from_py(PyObject* obj) {
  if (!is_decimal(obj)) return std::unexpected(wrong_type(obj, kTypeName));
  auto value = read_value(obj);
  if (!value) return std::unexpected(std::move(value.error()));
  return DecimalInstance{*value};
}

Converted<zol::decimal::UnscaledI128> Converter<zol::decimal::UnscaledI128>::from_py(
    PyObject* obj) {
  Converted<Decimal> value = Converter<Decimal>::from_py(obj);
  if (!value) return std::unexpected(std::move(value.error()));
  return zol::decimal::UnscaledI128::record(*value);
}

}  // namespace zol::py

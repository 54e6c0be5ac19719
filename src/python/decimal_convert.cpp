// Python values to decimals: the conversion rules shared by the Decimal
// constructor, its operators and every amount argument of other classes.
#include "decimal.h"

#include <optional>

#include "base/int128.h"
#include "exceptions.h"

namespace zol::py {

using zol::decimal::Decimal;
using zol::decimal::DecimalErrorKind;

namespace {

using Failure = DecimalConversionFailure;

// Message raised with the internal error type when from_int128 finds a magnitude above
// kMaxMantissa; decimal_conversion and Converter<Decimal>::from_py both report it this way.
constexpr const char* kIntegerTooLarge =
    "internal invariant failed: integer magnitude below 2^96 for decimal";

// Reads a Python int into 128 signed bits; nothing when it does not fit.
std::optional<zol::Int128> int_to_int128(PyObject* integer) {
  // Any failure of the Int128 converter (a value beyond 128 signed bits) is reduced to nothing,
  // and its ConvertError is dropped, so the caller can fall back to the float conversion.
  Converted<zol::Int128> v = Converter<zol::Int128>::from_py(integer);
  if (!v) return std::nullopt;
  return *v;
}

// Integers become decimals with scale 0. A magnitude above kMaxMantissa is flagged internal: the
// kind is carried, but the callers report the internal error instead of it.
std::expected<Decimal, Failure> from_int128(zol::Int128 v) {
  // The magnitude is taken in unsigned 128 bits as 0 - v, so even the most negative Int128 has one
  // without signed overflow. For v = -5, UInt128(v) is 2^128 - 5, and 0 minus that wraps to 5.
  const zol::UInt128 magnitude = v < 0 ? zol::UInt128(0) - zol::UInt128(v) : zol::UInt128(v);
  if (magnitude > zol::decimal::kMaxMantissa) {
    return std::unexpected(Failure{DecimalErrorKind::kInvalidValue, true});
  }
  // Unchecked is allowed because the bound was tested just above. The sign comes from v < 0, so
  // zero is never negative.
  return Decimal::from_parts_unchecked(magnitude, 0, v < 0);
}

std::expected<Decimal, Failure> from_text(PyObject* text) {
  // A str with no UTF-8 form fails here. Any other str reaches the parser as its UTF-8 text.
  Converted<std::string_view> utf8 = Converter<std::string_view>::from_py(text);
  // Lone surrogates have no UTF-8 form: not decimal text either way.
  if (!utf8) return std::unexpected(Failure{DecimalErrorKind::kInvalidValue});
  auto parsed = zol::decimal::parse_decimal(*utf8);
  // The parser's own error kind is passed on, so the message matches what the parser reports.
  if (!parsed) return std::unexpected(Failure{parsed.error().kind});
  return *parsed;
}

// from_float_value converts anything whose float value CPython can compute;
// objects without one fall through to the unsupported-type error.
std::expected<Decimal, Failure> from_float_value(PyObject* obj) {
  // PyFloat_AsDouble signals failure as -1.0 with an error set; -1.0 alone is a real value. An int
  // too large for a double also fails here and so becomes kUnsupportedType.
  const double x = PyFloat_AsDouble(obj);
  if (x == -1.0 && PyErr_Occurred()) {
    // The error is cleared so that this conversion leaves no Python error set, whatever the
    // outcome.
    PyErr_Clear();
    return std::unexpected(Failure{DecimalErrorKind::kUnsupportedType});
  }
  auto converted = zol::decimal::from_double(x);
  // Whatever from_double refuses keeps from_double's error kind.
  if (!converted) return std::unexpected(Failure{converted.error().kind});
  return *converted;
}

}  // namespace

// The checks run in a fixed order. A Decimal comes first, then str, float and int. An int that
// fits 128 bits but exceeds kMaxMantissa is an internal failure. An int that does not fit 128 bits
// at all instead goes through the float conversion.
std::expected<Decimal, Failure> decimal_from_python(PyObject* obj) {
  if (is_decimal(obj)) return decimal_value(obj);
  if (PyUnicode_Check(obj)) return from_text(obj);
  if (PyFloat_Check(obj)) return from_float_value(obj);
  if (PyLong_Check(obj)) {
    if (auto v = int_to_int128(obj)) return from_int128(*v);
    return from_float_value(obj);
  }
  if (PyIndex_Check(obj)) {
    // PyNumber_Index returns a new reference, which Ref takes over. If it fails, the error is
    // cleared and the original object is tried through its float value below.
    Ref index = Ref::steal(PyNumber_Index(obj));
    if (!index) {
      PyErr_Clear();
    } else {
      if (auto v = int_to_int128(index.get())) return from_int128(*v);
      return from_float_value(index.get());
    }
  }
  // Anything left, including objects whose __index__ failed, is tried through its float value.
  // Without one, it becomes kUnsupportedType.
  return from_float_value(obj);
}

void ErrorMapping<zol::decimal::DecimalError>::raise(const zol::decimal::DecimalError& error) {
  // This is the path by which a DecimalError thrown from decimal arithmetic reaches Python as the
  // module's DecimalError.
  zol::py::raise(exception_type<DecimalError>(), error.message());
}

// This is the same conversion as Converter<Decimal>::from_py. It differs only in raising
// DecimalError rather than TypeError for a failure that is not internal.
Converted<Decimal> decimal_conversion(PyObject* obj) {
  auto value = decimal_from_python(obj);
  if (value) return *value;
  if (value.error().internal)
    return std::unexpected(module_failure(internal_error_type(), kIntegerTooLarge));
  // A DecimalError is built from the kind only to obtain the message text for that kind.
  const zol::decimal::DecimalError error{value.error().kind};
  return std::unexpected(
      module_failure(exception_type<DecimalError>(), std::string(error.message())));
}

// Operands other than Decimal instances come here. A failure propagates as DecimalError, so an
// unsupported operand raises instead of returning NotImplemented.
Converted<DecimalOperand> Converter<DecimalOperand>::from_other(PyObject* obj) {
  Converted<Decimal> value = decimal_conversion(obj);
  if (!value) return std::unexpected(std::move(value.error()));
  return DecimalOperand{*value};
}

Converted<Decimal> Converter<Decimal>::from_py(PyObject* obj) {
  auto value = decimal_from_python(obj);
  if (value) return *value;
  if (value.error().internal)
    return std::unexpected(module_failure(internal_error_type(), kIntegerTooLarge));
  const zol::decimal::DecimalError error{value.error().kind};
  // A TypeError ConvertError, which the argument machinery reports as an error of the named
  // parameter.
  return std::unexpected(ConvertError{PyExc_TypeError, std::string(error.message())});
}

Converted<DecimalInstance> Converter<DecimalInstance>::from_py(PyObject* obj) {
  // The bound-class converter checks the class and refuses a value that
  // __setstate__ is replacing.
  Converted<PyDecimal> record = Converter<PyDecimal>::from_py(obj);
  if (!record) return std::unexpected(std::move(record.error()));
  // Only the value is kept, so a str, int or float never reaches this line; the record converter
  // has already refused them.
  return DecimalInstance{record->value};
}

Converted<zol::decimal::UnscaledI128> Converter<zol::decimal::UnscaledI128>::from_py(
    PyObject* obj) {
  // The accepted inputs and the TypeError on failure are exactly those of a Decimal parameter.
  // Recording happens only after a successful conversion.
  Converted<Decimal> value = Converter<Decimal>::from_py(obj);
  if (!value) return std::unexpected(std::move(value.error()));
  return zol::decimal::UnscaledI128::record(*value);
}

}  // namespace zol::py

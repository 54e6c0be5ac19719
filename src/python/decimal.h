// The Python class of the decimal, and the conversions every registration
// file uses for decimal and recorded-amount arguments.
//
//   Converter<Decimal>        a Decimal, str, int or float (tried in that
//                             order); a failure is an argument error (TypeError
//                             "argument 'name': Invalid value for decimal").
//   Converter<DecimalInstance> only a Decimal instance.
//   Converter<UnscaledI128>   as Converter<Decimal>, then recorded (6 places,
//                             truncated, normalized, capped); back to Python
//                             as a new Decimal.
#pragma once

#include "bind/convert.h"
#include "bind/instance.h"
#include "decimal/decimal.h"

namespace zol::py {

// The record behind a Python Decimal: its value, and the value's hash once
// computed (hashing is frequent enough in Python to be worth keeping; -1,
// which no hash takes, means not yet computed). Only __setstate__ replaces
// the value, and it replaces the whole record, hash included.
struct PyDecimal {
  zol::decimal::Decimal value;
  mutable std::int64_t hash = -1;
};

// Every operator makes a Decimal: 64 dead ones are kept for reuse.
template <>
struct BoundClass<PyDecimal> : BoundAs<"Decimal"> {
  static constexpr std::size_t kFreeList = 64;
};

inline bool is_decimal(PyObject* obj) { return is_instance<PyDecimal>(obj); }

// decimal_value reads the value of a Decimal instance. No Python code runs
// while __setstate__ holds its exclusive borrow, so the value is always whole.
inline zol::decimal::Decimal decimal_value(PyObject* obj) {
  return value_of<PyDecimal>(obj).value;
}

// new_decimal returns a new Decimal instance holding `value`.
inline Ref new_decimal(zol::decimal::Decimal value) { return make_instance(PyDecimal{value}); }

// Why a Python value did not become a decimal.
struct DecimalConversionFailure {
  // The decimal error to report (kInvalidValue or kUnsupportedType), unless
  // `internal` is set: an integer of magnitude 2^96 or more, which the
  // decimal cannot hold and which is reported as an internal failure.
  zol::decimal::DecimalErrorKind kind;
  bool internal = false;
};

// decimal_from_python converts `obj` (borrowed) by the rules of the Decimal
// constructor: a Decimal as it is; a str as plain, else scientific text; an
// int (or object with __index__) that fits 128 signed bits as that integer;
// anything with a float value (floats, __float__, larger ints) through the
// float conversion; nothing else. Sets no Python error.
std::expected<zol::decimal::Decimal, DecimalConversionFailure> decimal_from_python(PyObject* obj);

// decimal_conversion converts `obj` as decimal_from_python does and reports
// a failure as that conversion's own exception: DecimalError with the
// decimal's message, or the internal error for an integer beyond the
// mantissa. Converter<Decimal> turns the DecimalError into an argument error
// instead, as parameters report it.
Converted<zol::decimal::Decimal> decimal_conversion(PyObject* obj);

// The decimal's errors raise DecimalError with their message.
template <>
struct ErrorMapping<zol::decimal::DecimalError> {
  [[noreturn, gnu::cold]] static void raise(const zol::decimal::DecimalError& error);
};

template <>
struct Converter<zol::decimal::Decimal> {
  static constexpr const char* kTypeName = "Decimal";
  static constexpr const char* kArgAnnotation = "Decimal | str | int | float";
  static Converted<zol::decimal::Decimal> from_py(PyObject* obj);
  static Ref to_py(zol::decimal::Decimal value) { return new_decimal(value); }
};

// An operand of Decimal's operators: what the constructor accepts; anything
// else is a DecimalError (not NotImplemented), whichever side it is on.
struct DecimalOperand {
  zol::decimal::Decimal value;
};

// A Decimal operand, the operators' hot path, converts inline in the slot;
// every other operand goes through the constructor's rules out of line. As
// one out-of-line function, the Decimal case paid for the other cases' frame
// (six saved registers, a 264-byte stack) and returned the whole Converted
// through memory: 25 instructions per operand on every operator and
// comparison.
template <>
struct Converter<DecimalOperand> {
  static constexpr const char* kTypeName = "Decimal";
  static constexpr const char* kArgAnnotation = "Decimal | str | int | float";
  [[gnu::always_inline]] static Converted<DecimalOperand> from_py(PyObject* obj) {
    if (is_decimal(obj)) [[likely]] return DecimalOperand{decimal_value(obj)};
    return from_other(obj);
  }
  static Converted<DecimalOperand> from_other(PyObject* obj);
};

// A parameter that takes only Decimal instances.
struct DecimalInstance {
  zol::decimal::Decimal value;
};

template <>
struct Converter<DecimalInstance> {
  static constexpr const char* kTypeName = "Decimal";
  static Converted<DecimalInstance> from_py(PyObject* obj);
};

template <>
struct Converter<zol::decimal::UnscaledI128> {
  static constexpr const char* kTypeName = "Decimal";
  static constexpr const char* kArgAnnotation = "Decimal | str | int | float";
  static Converted<zol::decimal::UnscaledI128> from_py(PyObject* obj);
  static Ref to_py(zol::decimal::UnscaledI128 value) { return new_decimal(value.value()); }
};

}  // namespace zol::py

// zol_python.decimal: the Decimal class and DecimalError.
//
// Arithmetic, comparison, hash and text are raw type slots (they take any
// operand the constructor accepts, in either order); the named methods and
// pickling go through the toolkit's tables.
#include "decimal.h"

#include <cstring>

#include "bind/class_builder.h"
#include "submodules.h"

namespace zol::py {
namespace {

using zol::decimal::Decimal;
using zol::decimal::DecimalResult;

// --- values of the operands --------------------------------------------------

Decimal own_value(PyObject* self) { return decimal_value(self); }

// operand converts the other side of an operator; failures raise DecimalError.
Decimal operand(PyObject* obj) {
  if (is_decimal(obj)) return decimal_value(obj);
  auto value = decimal_from_python(obj);
  if (!value) raise_decimal_failure(value.error());
  return *value;
}

PyObject* result_object(DecimalResult<Decimal> r) {
  if (!r) raise_decimal_error(r.error());
  return new_decimal(*r).release();
}

// --- constructor and methods --------------------------------------------------

PyDecimal construct(std::optional<PyObject*> maybe_value) {
  if (!maybe_value) return PyDecimal{zol::decimal::kZero};
  return PyDecimal{operand(*maybe_value)};
}

Decimal recorded_amount(const PyDecimal& self) {
  return zol::decimal::UnscaledI128::record(self.value).value();
}

zol::UInt128 grains(Decimal value, zol::decimal::Grain grain) {
  const DecimalResult<zol::UInt128> r = zol::decimal::to_grains(value, grain);
  if (!r) raise_decimal_error(r.error());
  return *r;
}

zol::UInt128 to_usdc_grains(const PyDecimal& self) {
  return grains(self.value, zol::decimal::Grain::kUsdc);
}
zol::UInt128 to_zol_grains(const PyDecimal& self) {
  return grains(self.value, zol::decimal::Grain::kZol);
}

zol::Result<Decimal> from_usdc_grains(zol::UInt128 u) {
  return zol::decimal::from_grains(u, zol::decimal::Grain::kUsdc);
}
zol::Result<Decimal> from_zol_grains(zol::UInt128 u) {
  return zol::decimal::from_grains(u, zol::decimal::Grain::kZol);
}

Decimal quantize(const PyDecimal& self, std::uint32_t precision) {
  return zol::decimal::quantize(self.value, precision);
}

std::array<std::uint8_t, 16> to_raw(const PyDecimal& self) {
  return zol::decimal::to_state(self.value);
}
PyDecimal from_raw(const std::array<std::uint8_t, 16>& raw) {
  return PyDecimal{zol::decimal::from_state(raw)};
}

// --- slots ----------------------------------------------------------------------

// Plain text straight into a compact ASCII str.
PyObject* text_of(Decimal value) {
  char buf[zol::decimal::kMaxTextLength];
  const std::size_t n = zol::decimal::format_to(value, buf);
  Ref text = check(Ref::steal(PyUnicode_New(static_cast<Py_ssize_t>(n), 127)));
  std::memcpy(PyUnicode_DATA(text.get()), buf, n);
  return text.release();
}

PyObject* str_slot(PyObject* self) noexcept {
  return guard<PyObject*>(nullptr, [&] { return text_of(own_value(self)); });
}

PyObject* repr_slot(PyObject* self) noexcept {
  return guard<PyObject*>(nullptr, [&] {
    return to_py(std::string_view(zol::decimal::repr_text(own_value(self)))).release();
  });
}

Py_hash_t hash_slot(PyObject* self) noexcept {
  const PyDecimal& record = instance_of<PyDecimal>(self)->value;
  if (record.hash == -1) record.hash = zol::decimal::hash_value(record.value);
  return static_cast<Py_hash_t>(record.hash);
}

// Binary operators: the reflected form computes other (op) self.
template <DecimalResult<Decimal> (*Op)(Decimal, Decimal)>
PyObject* binary_slot(PyObject* a, PyObject* b) noexcept {
  return guard<PyObject*>(nullptr, [&] {
    if (is_decimal(a)) return result_object(Op(own_value(a), operand(b)));
    return result_object(Op(operand(a), own_value(b)));
  });
}

// The third argument of pow() is accepted and ignored.
PyObject* power_slot(PyObject* a, PyObject* b, PyObject* /*modulo*/) noexcept {
  return binary_slot<&zol::decimal::power>(a, b);
}

PyObject* negative_slot(PyObject* self) noexcept {
  return guard<PyObject*>(nullptr, [&] {
    return new_decimal(zol::decimal::negate(own_value(self))).release();
  });
}

PyObject* absolute_slot(PyObject* self) noexcept {
  return guard<PyObject*>(nullptr, [&] {
    return new_decimal(zol::decimal::abs(own_value(self))).release();
  });
}

PyObject* int_slot(PyObject* self) noexcept {
  return guard<PyObject*>(nullptr, [&] {
    return to_py(zol::decimal::truncate_to_int(own_value(self))).release();
  });
}

PyObject* float_slot(PyObject* self) noexcept {
  return guard<PyObject*>(nullptr, [&] {
    return to_py(zol::decimal::to_double(own_value(self))).release();
  });
}

PyObject* richcompare_slot(PyObject* self, PyObject* other, int op) noexcept {
  return guard<PyObject*>(nullptr, [&] {
    if (!is_decimal(self)) return not_implemented().release();
    const std::strong_ordering c = zol::decimal::compare(own_value(self), operand(other));
    bool result = false;
    switch (op) {
      case Py_LT: result = c < 0; break;
      case Py_LE: result = c <= 0; break;
      case Py_EQ: result = c == 0; break;
      case Py_NE: result = c != 0; break;
      case Py_GT: result = c > 0; break;
      case Py_GE: result = c >= 0; break;
    }
    return boolean(result).release();
  });
}

void* as_slot(auto fn) { return reinterpret_cast<void*>(fn); }

}  // namespace

void register_decimal(Module& module) {
  ClassBuilder<PyDecimal>("A fixed-point decimal number: a 96-bit mantissa, a sign and 0 to 28 "
                        "decimal places.")
      .constructor<&construct, "maybe_value">()
      .def(method<"recorded_amount", &recorded_amount>())
      .def(method<"to_usdc_grains", &to_usdc_grains>())
      .def(method<"to_zol_grains", &to_zol_grains>())
      .def(class_method<"from_usdc_grains", &from_usdc_grains, "u">())
      .def(class_method<"from_zol_grains", &from_zol_grains, "u">())
      .def(method<"quantize", &quantize, "precision">())
      .pickle_state<16, &to_raw, &from_raw>()
      .slot(Py_tp_str, as_slot(&str_slot))
      .slot(Py_tp_repr, as_slot(&repr_slot))
      .slot(Py_tp_hash, as_slot(&hash_slot))
      .slot(Py_tp_richcompare, as_slot(&richcompare_slot))
      .slot(Py_nb_add, as_slot(&binary_slot<&zol::decimal::add>))
      .slot(Py_nb_subtract, as_slot(&binary_slot<&zol::decimal::sub>))
      .slot(Py_nb_multiply, as_slot(&binary_slot<&zol::decimal::mul>))
      .slot(Py_nb_true_divide, as_slot(&binary_slot<&zol::decimal::div>))
      .slot(Py_nb_remainder, as_slot(&binary_slot<&zol::decimal::rem>))
      .slot(Py_nb_power, as_slot(&power_slot))
      .slot(Py_nb_negative, as_slot(&negative_slot))
      .slot(Py_nb_absolute, as_slot(&absolute_slot))
      .slot(Py_nb_int, as_slot(&int_slot))
      .slot(Py_nb_float, as_slot(&float_slot))
      .add_to(module);
  module.add_exception("DecimalError", ExceptionId::kDecimal);
}

}  // namespace zol::py

// zol_python.decimal: the Decimal class and DecimalError.
//
// Operators take any operand the constructor accepts, in either order, and
// raise DecimalError for anything else; comparison, hash and str are raw
// slots for speed (the hash is cached, str is written straight into an ASCII
// string).
#include "decimal.h"

#include <array>
#include <cstring>

#include "bind/class_builder.h"
#include "exceptions.h"
#include "submodules.h"

namespace zol::py {
namespace {

using zol::decimal::Decimal;
using zol::decimal::DecimalResult;

// --- constructor and methods --------------------------------------------------

PyDecimal construct(std::optional<DecimalOperand> maybe_value) {
  return PyDecimal{maybe_value ? maybe_value->value : zol::decimal::kZero};
}

Decimal recorded_amount(const PyDecimal& self) {
  return zol::decimal::UnscaledI128::record(self.value).value();
}

DecimalResult<zol::UInt128> to_usdc_grains(const PyDecimal& self) {
  return zol::decimal::to_grains(self.value, zol::decimal::Grain::kUsdc);
}
DecimalResult<zol::UInt128> to_zol_grains(const PyDecimal& self) {
  return zol::decimal::to_grains(self.value, zol::decimal::Grain::kZol);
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
PyDecimal decimal_from_raw(const std::array<std::uint8_t, 16>& raw) {
  return PyDecimal{zol::decimal::from_state(raw)};
}

// --- operators --------------------------------------------------------------------

template <DecimalResult<Decimal> (*Op)(Decimal, Decimal)>
DecimalResult<Decimal> operate(DecimalOperand a, DecimalOperand b) {
  return Op(a.value, b.value);
}

Decimal negative(const PyDecimal& self) { return zol::decimal::negate(self.value); }
Decimal absolute(const PyDecimal& self) { return zol::decimal::abs(self.value); }
zol::Int128 to_int(const PyDecimal& self) { return zol::decimal::truncate_to_int(self.value); }
double to_float(const PyDecimal& self) { return zol::decimal::to_double(self.value); }

// --- text, hash and comparison slots ------------------------------------------

// Plain text straight into a compact ASCII str.
PyObject* text_of(Decimal value) {
  char buf[zol::decimal::kMaxTextLength];
  const std::size_t n = zol::decimal::format_to(value, buf);
  Ref text = check(Ref::steal(PyUnicode_New(static_cast<Py_ssize_t>(n), 127)));
  std::memcpy(PyUnicode_DATA(text.get()), buf, n);
  return text.release();
}

PyObject* str_slot(PyObject* self) noexcept {
  return guard<PyObject*>(nullptr, [&] { return text_of(decimal_value(self)); });
}

std::string repr_text(const PyDecimal& self) { return zol::decimal::repr_text(self.value); }

Py_hash_t hash_slot(PyObject* self) noexcept {
  const PyDecimal& record = value_of<PyDecimal>(self);
  if (record.hash == -1) record.hash = zol::decimal::hash_value(record.value);
  return static_cast<Py_hash_t>(record.hash);
}

// The orderings that make each of CPython's comparisons true, by bit (1
// less, 2 equal, 4 greater), indexed by Py_LT ... Py_GE: the result is one
// mask test, not a jump through a table of six cases.
constexpr std::array<unsigned, 6> kTrueWhen = {
    /*Py_LT*/ 1, /*Py_LE*/ 1 | 2, /*Py_EQ*/ 2, /*Py_NE*/ 1 | 4, /*Py_GT*/ 4, /*Py_GE*/ 2 | 4};
static_assert(Py_LT == 0 && Py_LE == 1 && Py_EQ == 2 && Py_NE == 3 && Py_GT == 4 && Py_GE == 5);

// Every comparison, against anything the constructor accepts.
PyObject* richcompare_slot(PyObject* self, PyObject* other, int op) noexcept {
  return guard<PyObject*>(nullptr, [&] {
    if (!is_decimal(self)) return not_implemented().release();
    Converted<DecimalOperand> right = Converter<DecimalOperand>::from_py(other);
    if (!right) raise_conversion_failure(right.error());
    const std::strong_ordering c = zol::decimal::compare(decimal_value(self), right->value);
    const unsigned ordering = c < 0 ? 1u : c == 0 ? 2u : 4u;
    const unsigned index = static_cast<unsigned>(op);
    return boolean(index < kTrueWhen.size() && (kTrueWhen[index] & ordering) != 0).release();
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
      .pickle_state<16, &to_raw, &decimal_from_raw>()
      .slot(Py_tp_str, as_slot(&str_slot))
      .repr<&repr_text>()
      .slot(Py_tp_hash, as_slot(&hash_slot))
      .slot(Py_tp_richcompare, as_slot(&richcompare_slot))
      .binary_operator<Py_nb_add, &operate<&zol::decimal::add>, OnMismatch::kRaise>()
      .binary_operator<Py_nb_subtract, &operate<&zol::decimal::sub>, OnMismatch::kRaise>()
      .binary_operator<Py_nb_multiply, &operate<&zol::decimal::mul>, OnMismatch::kRaise>()
      .binary_operator<Py_nb_true_divide, &operate<&zol::decimal::div>, OnMismatch::kRaise>()
      .binary_operator<Py_nb_remainder, &operate<&zol::decimal::rem>, OnMismatch::kRaise>()
      .binary_operator<Py_nb_power, &operate<&zol::decimal::power>, OnMismatch::kRaise>()
      .unary_operator<Py_nb_negative, &negative>()
      .unary_operator<Py_nb_absolute, &absolute>()
      .unary_operator<Py_nb_int, &to_int>()
      .unary_operator<Py_nb_float, &to_float>()
      .add_to(module);
  module.add_exception<DecimalError>();
}

}  // namespace zol::py

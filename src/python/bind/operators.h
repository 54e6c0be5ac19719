// Number-protocol slots from C++ functions.
//
//   R add(A, B);      ClassBuilder<T>().binary_operator<Py_nb_add, &add>()
//   R negate(const T&); ClassBuilder<T>().unary_operator<Py_nb_negative, &negate>()
//
// CPython calls a binary slot with the operands in source order, whichever
// operand's class supplied the slot, so one function serves both `x + 1`
// and `1 + x`: the left operand is converted with A's converter and the
// right with B's. An operand that does not convert makes the slot answer
// NotImplemented (Python then tries the other operand and finally raises
// TypeError), or, with OnMismatch::kRaise, raises the converter's own error
// as it stands. The result goes through to_py like a method's.
#pragma once

#include <Python.h>

#include <tuple>
#include <type_traits>

#include "bind/args.h"
#include "bind/convert.h"
#include "bind/errors.h"
#include "bind/function.h"

namespace zol::py {

enum class OnMismatch { kNotImplemented, kRaise };

namespace detail {

// The operands stay in their converters' results (Converted<Storage>), not
// copied out into another object: the copy read a Decimal the converter had
// just written as two 8-byte words back as one 16-byte word, a load the
// processor cannot forward from those stores. It waits for them to reach
// the cache instead, which cost Decimal division some 8 % of its time
// without counting a single instruction more.
template <class P>
using OperandOf = Converted<typename ArgTraits<P>::Storage>;

template <class P>
OperandOf<P> convert_operand(PyObject* obj) {
  return Converter<typename ArgTraits<P>::Storage>::from_py(obj);
}

// An operand that did not convert: NotImplemented, or under kRaise the
// converter's error as it stands.
template <OnMismatch Policy>
PyObject* mismatch(const ConvertError& error) {
  if constexpr (Policy == OnMismatch::kRaise) raise_conversion_failure(error);
  return not_implemented().release();
}

template <auto Fn, OnMismatch Policy>
PyObject* binary_slot(PyObject* a, PyObject* b) noexcept {
  using Args = typename FnTraits<decltype(Fn)>::Args;
  static_assert(std::tuple_size_v<Args> == 2, "a binary operator takes two operands");
  using A = std::tuple_element_t<0, Args>;
  using B = std::tuple_element_t<1, Args>;
  return guard<PyObject*>(nullptr, [&] {
    OperandOf<A> left = convert_operand<A>(a);
    if (!left) [[unlikely]] return mismatch<Policy>(left.error());
    OperandOf<B> right = convert_operand<B>(b);
    if (!right) [[unlikely]] return mismatch<Policy>(right.error());
    return result_to_py([&]() -> auto {
             return Fn(ArgTraits<A>::pass(*left), ArgTraits<B>::pass(*right));
           })
        .release();
  });
}

// pow() passes a third operand; it is accepted and ignored.
template <auto Fn, OnMismatch Policy>
PyObject* power_slot(PyObject* a, PyObject* b, PyObject* /*modulo*/) noexcept {
  return binary_slot<Fn, Policy>(a, b);
}

template <auto Fn>
PyObject* unary_slot(PyObject* self) noexcept {
  using Args = typename FnTraits<decltype(Fn)>::Args;
  static_assert(std::tuple_size_v<Args> == 1, "a unary operator takes one operand");
  using A = std::tuple_element_t<0, Args>;
  return guard<PyObject*>(nullptr, [&] {
    OperandOf<A> value = convert_operand<A>(self);
    if (!value) [[unlikely]] return mismatch<OnMismatch::kRaise>(value.error());
    return result_to_py([&]() -> auto { return Fn(ArgTraits<A>::pass(*value)); }).release();
  });
}

}  // namespace detail
}  // namespace zol::py

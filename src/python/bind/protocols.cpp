/*
 * Out-of-line helpers of the shared protocols: inequality computed through equality, the error for
 * a pickled state of the wrong length, and the tuple that __reduce__ returns.
 */
#include "bind/protocols.h"

namespace zol::py {

PyObject* negated_equality(PyObject* a, PyObject* b) noexcept {
  const int equal = PyObject_RichCompareBool(a, b, Py_EQ);
  if (equal < 0) return nullptr;
  // equal is 1 or 0 here, so a != b is true exactly when equal is 0.
  return boolean(equal == 0).release();
}

namespace detail {

void raise_state_length(std::size_t expected, std::size_t actual) {
  raise_internal("state must be " + std::to_string(expected) + " bytes long, got " +
                 std::to_string(actual));
}

Ref reduce_value(PyObject* self, std::string_view restorer, const Ref& state) {
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(self));
  // With an empty restorer the result is (cls, (), state), so unpickling calls cls() and then
  // __setstate__(state).
  if (restorer.empty()) {
    Ref no_args = check(Ref::steal(PyTuple_New(0)));
    return check(Ref::steal(PyTuple_Pack(3, type, no_args.get(), state.get())));
  }
  Ref name = check(Ref::steal(
      PyUnicode_FromStringAndSize(restorer.data(), static_cast<Py_ssize_t>(restorer.size()))));
  Ref method = check(Ref::steal(PyObject_GetAttr(type, name.get())));
  Ref args = check(Ref::steal(PyTuple_Pack(1, state.get())));
  return check(Ref::steal(PyTuple_Pack(2, method.get(), args.get())));
}

}  // namespace detail
}  // namespace zol::py


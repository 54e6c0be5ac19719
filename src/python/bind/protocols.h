// The shared protocols of bound classes, written once: structural equality
// and order, record hash, debug-form repr, deep copy, pickling state and
// simple enumerations. ClassBuilder switches them on per class.
#pragma once

#include <Python.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/record.h"
#include "base/siphash.h"
#include "bind/convert.h"
#include "bind/errors.h"
#include "bind/function.h"
#include "bind/instance.h"

namespace zol::py {

// negated_equality computes `a != b` as `not (a == b)` through the full
// Python protocol, so a foreign right operand gets its say and identity is
// the final fallback. New reference.
PyObject* negated_equality(PyObject* a, PyObject* b) noexcept;

// fold_hash maps a 64-bit record hash to a Python hash: -1 (the error
// marker) and -2 both become -2.
inline Py_hash_t fold_hash(std::uint64_t h) {
  const auto signed_hash = static_cast<Py_hash_t>(h);
  return signed_hash == -1 ? -2 : signed_hash;
}

// Structural ==, != and optionally <. Anything but another instance of the
// same class answers NotImplemented.
template <Bound T, bool Ordered>
PyObject* structural_richcompare(PyObject* a, PyObject* b, int op) noexcept {
  if (op == Py_NE) return negated_equality(a, b);
  return guard<PyObject*>(nullptr, [&] {
    const bool supported = op == Py_EQ || (Ordered && op == Py_LT);
    if (!supported || !is_instance<T>(b)) return not_implemented().release();
    SharedBorrow<T> left(a);
    SharedBorrow<T> right(b);
    if constexpr (Ordered) {
      if (op == Py_LT) return boolean(left.value() < right.value()).release();
    }
    return boolean(left.value() == right.value()).release();
  });
}

// The record hash: SipHash-1-3 under the zero key over the hash input that
// HashInput writes, field by field.
template <Bound T, auto HashInput>
Py_hash_t record_hash_slot(PyObject* self) noexcept {
  return guard<Py_hash_t>(-1, [&] {
    SharedBorrow<T> borrow(self);
    zol::SipHasher13 hasher;
    HashInput(hasher, borrow.value());
    return fold_hash(hasher.finish());
  });
}

template <Bound T, auto Format>
PyObject* text_slot(PyObject* self) noexcept {
  return guard<PyObject*>(nullptr, [&] {
    std::string text = [&] {
      SharedBorrow<T> borrow(self);
      return std::string(Format(borrow.value()));
    }();
    return to_py(std::string_view(text)).release();
  });
}

// __deepcopy__($self, _memo): `_memo` must be a dict and is neither read nor
// updated; the copy shares nothing with the original.
template <Bound T>
T deep_copy(const T& self, DictArg /*memo*/) {
  return self;
}

// Pickling through a fixed-width raw state. __reduce__ returns
// (cls, (), state) when Restorer is empty: the class is called without
// arguments and the blank object receives __setstate__. Otherwise it returns
// (cls.<Restorer>, (state,)): a class method that builds the value from its
// state, for classes that have no argument-free constructor.
namespace detail {
[[gnu::cold]] void raise_state_length(std::size_t expected, std::size_t actual);
Ref reduce_value(PyObject* self, std::string_view restorer, const Ref& state);
}  // namespace detail

template <Bound T, std::size_t N, auto ToRaw, auto FromRaw, FixedString Restorer>
struct PickleState {
  static std::array<std::uint8_t, N> get_state(const T& self) { return ToRaw(self); }
  // The new value is fully built before the exclusive borrow replaces the old.
  static void set_state(PyObject* self, BytesView state) {
    if (state.data.size() != N) detail::raise_state_length(N, state.data.size());
    std::array<std::uint8_t, N> raw;
    std::copy(state.data.begin(), state.data.end(), raw.begin());
    T value = FromRaw(raw);
    ExclusiveBorrow<T> borrow(self);
    borrow.value() = std::move(value);
  }
  static Annotated<"tuple[Any, ...]"> reduce(PyObject* self) {
    Ref state = [&] {
      SharedBorrow<T> borrow(self);
      return to_py(get_state(borrow.value()));
    }();
    return {detail::reduce_value(self, Restorer.view(), state)};
  }
};

// Simple enumerations: variants as class attributes, repr "Class.Variant",
// == with the same class or an int equal to the discriminant, optional
// int(), and the int's hash when hashable.
template <class T>
struct EnumVariant {
  const char* name;
  T value;
};

template <Bound T>
struct EnumTable {
  static inline std::vector<EnumVariant<T>> variants;  // filled at registration
};

template <Bound T>
std::int64_t discriminant(const T& value) {
  return static_cast<std::int64_t>(value);
}

template <Bound T>
PyObject* enum_repr(PyObject* self) noexcept {
  return guard<PyObject*>(nullptr, [&] {
    const T value = SharedBorrow<T>(self).value();
    for (const EnumVariant<T>& v : EnumTable<T>::variants) {
      if (v.value == value) {
        std::string text = std::string(BoundClass<T>::kName) + "." + v.name;
        return to_py(std::string_view(text)).release();
      }
    }
    raise_internal("enumeration value without a variant");
  });
}

template <Bound T>
PyObject* enum_richcompare(PyObject* a, PyObject* b, int op) noexcept {
  if (op == Py_NE) return negated_equality(a, b);
  return guard<PyObject*>(nullptr, [&] {
    if (op != Py_EQ) return not_implemented().release();
    const std::int64_t mine = discriminant(SharedBorrow<T>(a).value());
    if (is_instance<T>(b)) return boolean(mine == discriminant(SharedBorrow<T>(b).value())).release();
    if (PyLong_Check(b)) {
      int overflow = 0;
      const long long other = PyLong_AsLongLongAndOverflow(b, &overflow);
      if (other == -1 && PyErr_Occurred()) throw_python_error();
      return boolean(overflow == 0 && other == mine).release();
    }
    return not_implemented().release();
  });
}

template <Bound T>
Py_hash_t enum_hash(PyObject* self) noexcept {
  return guard<Py_hash_t>(-1, [&] {
    Ref as_int = to_py(discriminant(SharedBorrow<T>(self).value()));
    const Py_hash_t h = PyObject_Hash(as_int.get());
    if (h == -1) throw_python_error();
    return h;
  });
}

template <Bound T>
PyObject* enum_int(PyObject* self) noexcept {
  return guard<PyObject*>(nullptr, [&] {
    return to_py(discriminant(SharedBorrow<T>(self).value())).release();
  });
}

}  // namespace zol::py

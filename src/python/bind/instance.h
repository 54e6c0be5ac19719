// Instances of bound classes: `{PyObject_HEAD; borrow state; T value;}`.
//
// Each bound core record T names its Python class once, in a BoundClass<T>
// specialisation in the header of its registration file:
//
//   template <> struct BoundClass<zol::H256> : BoundAs<ClassId::kH256, "H256"> {};
//
// Records hold no Python references, so bound types do not take part in
// garbage collection.
#pragma once

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "bind/errors.h"
#include "bind/fixed_string.h"
#include "bind/ref.h"
#include "bind/registry.h"

namespace zol::py {

template <class T>
struct BoundClass;  // specialised once per bound record

// BoundAs supplies the two members of a BoundClass specialisation.
template <ClassId Id, FixedString Name>
struct BoundAs {
  static constexpr ClassId kId = Id;
  static constexpr const char* kName = Name.chars;
};

template <class T>
concept Bound = requires {
  { BoundClass<T>::kId } -> std::convertible_to<ClassId>;
  { BoundClass<T>::kName } -> std::convertible_to<const char*>;
};

// Borrow state of one instance: 0 free, n > 0 shared borrows, -1 exclusive.
using BorrowState = std::int32_t;
inline constexpr BorrowState kExclusive = -1;

template <class T>
struct Instance {
  PyObject_HEAD
  BorrowState borrow;
  T value;  // constructed only after allocation succeeded
};

// instance_of returns the instance behind `self`; the caller guarantees its
// type (CPython checks the receiver of methods and slots of a type).
template <Bound T>
Instance<T>* instance_of(PyObject* self) {
  static_assert(std::is_standard_layout_v<Instance<T>>);
  static_assert(offsetof(Instance<T>, borrow) == sizeof(PyObject));
  return reinterpret_cast<Instance<T>*>(self);
}

template <Bound T>
PyTypeObject* bound_type() {
  return type_object(BoundClass<T>::kId);
}

// is_instance tells whether `obj` is an instance of T's class. Bound classes
// cannot be subclassed, so an exact type check is complete.
template <Bound T>
bool is_instance(PyObject* obj) {
  PyTypeObject* type = bound_type<T>();
  return type != nullptr && Py_TYPE(obj) == type;
}

// make_instance returns a new reference to a new instance of `type` holding
// `value`, or throws PythonErrorSet.
template <Bound T>
Ref make_instance(PyTypeObject* type, T value) {
  if (type == nullptr) raise(ExceptionId::kInternal, "class used before registration");
  Ref obj = Ref::steal(type->tp_alloc(type, 0));
  if (!obj) throw_python_error();
  Instance<T>* inst = instance_of<T>(obj.get());
  inst->borrow = 0;
  static_assert(std::is_nothrow_move_constructible_v<T>,
                "a throwing move would leave an allocated instance without a value");
  new (&inst->value) T(std::move(value));
  return obj;
}

template <Bound T>
Ref make_instance(T value) {
  return make_instance<T>(bound_type<T>(), std::move(value));
}

// Shared access for the duration of a method that reads the value.
template <Bound T>
class SharedBorrow {
 public:
  explicit SharedBorrow(PyObject* self) : inst_(instance_of<T>(self)) {
    if (inst_->borrow == kExclusive) raise_borrow_conflict(false);
    ++inst_->borrow;
  }
  ~SharedBorrow() { --inst_->borrow; }
  SharedBorrow(const SharedBorrow&) = delete;
  SharedBorrow& operator=(const SharedBorrow&) = delete;

  const T& value() const { return inst_->value; }

 private:
  Instance<T>* inst_;
};

// Exclusive access for the duration of a method that changes the value.
template <Bound T>
class ExclusiveBorrow {
 public:
  explicit ExclusiveBorrow(PyObject* self) : inst_(instance_of<T>(self)) {
    if (inst_->borrow != 0) raise_borrow_conflict(true);
    inst_->borrow = kExclusive;
  }
  ~ExclusiveBorrow() { inst_->borrow = 0; }
  ExclusiveBorrow(const ExclusiveBorrow&) = delete;
  ExclusiveBorrow& operator=(const ExclusiveBorrow&) = delete;

  T& value() const { return inst_->value; }

 private:
  Instance<T>* inst_;
};

// Slot functions shared by every bound class.
template <Bound T>
void instance_dealloc(PyObject* self) noexcept {
  PyTypeObject* type = Py_TYPE(self);
  instance_of<T>(self)->value.~T();
  type->tp_free(self);
  Py_DECREF(type);  // heap-type instances own a reference to their type
}

}  // namespace zol::py

// Instances of bound classes: a header (`PyObject_HEAD` and the borrow
// state) followed by the record T at its aligned offset, or by a pointer to
// a heap-allocated T (the boxed form).
//
// Each bound core record T names its Python class once, in a BoundClass<T>
// specialisation in the header of its class:
//
//   template <> struct BoundClass<zol::H256> : BoundAs<"H256"> {};
//
// Its type object lives in TypeSlot<T> (registry.h) once the class is
// registered.
//
// Any record can be bound. It is stored inline when its move cannot throw
// and it is at most kMaxInlineSize bytes; otherwise it is boxed, so that a
// record holding maps, or the tree itself, costs one pointer in the object
// and is never moved. `BoundAs<..., Placement::kBoxed>` forces the box.
//
// Records hold no Python references, so bound types do not take part in
// garbage collection.
#pragma once

#include <Python.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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

enum class Placement { kAuto, kBoxed };

// BoundAs supplies the members of a BoundClass specialisation. A class
// whose instances come and go by the million (Decimal: every operator makes
// one) may also keep up to kFreeList dead instances for reuse (FreeList
// below) by declaring its own
//   static constexpr std::size_t kFreeList = N;
template <FixedString Name, Placement Where = Placement::kAuto>
struct BoundAs {
  static constexpr const char* kName = Name.chars;
  static constexpr Placement kPlacement = Where;
  static constexpr std::size_t kFreeList = 0;
};

template <class T>
concept Bound = requires {
  { BoundClass<T>::kName } -> std::convertible_to<const char*>;
};

// Borrow state of one instance: 0 free, n > 0 shared borrows, -1 exclusive.
using BorrowState = std::int32_t;
inline constexpr BorrowState kExclusive = -1;

struct InstanceHeader {
  PyObject_HEAD
  BorrowState borrow;
};

inline InstanceHeader* header_of(PyObject* self) { return reinterpret_cast<InstanceHeader*>(self); }

// Records larger than this are boxed.
inline constexpr std::size_t kMaxInlineSize = 256;

template <Bound T>
struct Layout {
  static constexpr bool kBoxed = BoundClass<T>::kPlacement == Placement::kBoxed ||
                                 !std::is_nothrow_move_constructible_v<T> ||
                                 sizeof(T) > kMaxInlineSize;
  using Stored = std::conditional_t<kBoxed, T*, T>;  // boxed: owned, never null

  // The object: the compiler puts the value at its aligned offset after the
  // header. Naming both as members (rather than computing an offset) also
  // tells the optimiser that the borrow counter and the value never alias.
  struct Object {
    InstanceHeader header;
    Stored value;
  };
  // CPython's allocator aligns objects to 16 bytes.
  static_assert(alignof(Object) <= 16, "over-aligned records must be boxed");
  static constexpr std::size_t kBasicSize = sizeof(Object);

  static Stored* storage(PyObject* self) { return &reinterpret_cast<Object*>(self)->value; }
};

// Whether classes may keep free lists at all: not under AddressSanitizer,
// which should see every instance's memory freed and reallocated, and not
// without the interpreter lock, which is what guards a list.
#if defined(__SANITIZE_ADDRESS__) || defined(Py_GIL_DISABLED)
inline constexpr bool kFreeListsAllowed = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kFreeListsAllowed = false;
#else
inline constexpr bool kFreeListsAllowed = true;
#endif
#else
inline constexpr bool kFreeListsAllowed = true;
#endif

// The dead instances of an inline class with a kFreeList, kept for the next
// make_instance: an instance then costs the reference count, the type and
// the value to set instead of the allocator's round trip, tp_alloc's zeroing
// and tp_free (about 150 of the 760 instructions of `x + y` on decimals).
// Only code holding the interpreter lock allocates or frees instances, so
// the lock guards the list. The kept memory came from tp_alloc and goes back
// through tp_free when the list is full; at most kCapacity blocks of
// kBasicSize stay allocated.
template <Bound T>
struct FreeList {
  static constexpr std::size_t kCapacity =
      kFreeListsAllowed && !Layout<T>::kBoxed ? BoundClass<T>::kFreeList : 0;
  static inline std::array<PyObject*, kCapacity> kept{};
  static inline std::size_t count = 0;
};

// value_of returns the record inside `self`; the caller guarantees its type
// (CPython checks the receiver of methods and slots of a type) and holds the
// borrow its access needs.
template <Bound T>
T& value_of(PyObject* self) {
  if constexpr (Layout<T>::kBoxed) return **Layout<T>::storage(self);
  else return *Layout<T>::storage(self);
}

// bound_type returns T's type object (borrowed), or null before the class
// has been registered.
template <Bound T>
PyTypeObject* bound_type() {
  return TypeSlot<T>::type;
}

// is_instance tells whether `obj` is an instance of T's class. Bound classes
// cannot be subclassed, so an exact type check is complete.
template <Bound T>
bool is_instance(PyObject* obj) {
  PyTypeObject* type = bound_type<T>();
  return type != nullptr && Py_TYPE(obj) == type;
}

// allocate_instance returns a new instance of `type` (a new reference) with
// its borrow state free and its value not yet constructed, or throws
// PythonErrorSet.
template <Bound T>
PyObject* allocate_instance(PyTypeObject* type) {
  if (type == nullptr) raise_internal("class used before registration");
  if constexpr (FreeList<T>::kCapacity > 0) {
    // Kept blocks have the class's own size: never reused for a subclass.
    if (FreeList<T>::count != 0 && type == bound_type<T>()) {
      // The type (with the reference its instances hold) and a count of
      // one, as tp_alloc sets them; the caller sets everything else.
      PyObject* obj = PyObject_Init(FreeList<T>::kept[--FreeList<T>::count], type);
      header_of(obj)->borrow = 0;
      return obj;
    }
  }
  PyObject* obj = type->tp_alloc(type, 0);
  if (obj == nullptr) throw_python_error();
  header_of(obj)->borrow = 0;
  return obj;
}

// make_instance returns a new reference to a new instance of `type` holding
// `value`, or throws PythonErrorSet. Always inline, so that the value is
// written into the instance where the caller computed it: passed on, a
// Decimal went through the stack as two 8-byte words read back as one
// 16-byte word, a load that waits for those stores (no store forwarding).
template <Bound T>
[[gnu::always_inline]] inline Ref make_instance(PyTypeObject* type, T value) {
  if constexpr (Layout<T>::kBoxed) {
    auto box = std::make_unique<T>(std::move(value));  // before the object: nothing to undo
    Ref obj = Ref::steal(allocate_instance<T>(type));
    new (Layout<T>::storage(obj.get())) T*(box.release());
    return obj;
  } else {
    Ref obj = Ref::steal(allocate_instance<T>(type));
    new (Layout<T>::storage(obj.get())) T(std::move(value));  // cannot throw
    return obj;
  }
}

template <Bound T>
[[gnu::always_inline]] inline Ref make_instance(T value) {
  return make_instance<T>(bound_type<T>(), std::move(value));
}

// Shared access for the duration of a method that reads the value.
template <Bound T>
class SharedBorrow {
 public:
  explicit SharedBorrow(PyObject* self) : self_(self) {
    BorrowState& state = header_of(self)->borrow;
    if (state == kExclusive) raise_borrow_conflict(false);
    ++state;
  }
  ~SharedBorrow() { --header_of(self_)->borrow; }
  SharedBorrow(const SharedBorrow&) = delete;
  SharedBorrow& operator=(const SharedBorrow&) = delete;

  const T& value() const { return value_of<T>(self_); }

 private:
  PyObject* self_;  // borrowed; the caller's reference outlives the borrow
};

// Exclusive access for the duration of a method that changes the value.
template <Bound T>
class ExclusiveBorrow {
 public:
  explicit ExclusiveBorrow(PyObject* self) : self_(self) {
    BorrowState& state = header_of(self)->borrow;
    if (state != 0) raise_borrow_conflict(true);
    state = kExclusive;
  }
  ~ExclusiveBorrow() { header_of(self_)->borrow = 0; }
  ExclusiveBorrow(const ExclusiveBorrow&) = delete;
  ExclusiveBorrow& operator=(const ExclusiveBorrow&) = delete;

  T& value() const { return value_of<T>(self_); }

 private:
  PyObject* self_;  // borrowed; the caller's reference outlives the borrow
};

// Slot functions shared by every bound class.
template <Bound T>
void instance_dealloc(PyObject* self) noexcept {
  PyTypeObject* type = Py_TYPE(self);
  if constexpr (Layout<T>::kBoxed) delete *Layout<T>::storage(self);
  else std::destroy_at(Layout<T>::storage(self));
  if constexpr (FreeList<T>::kCapacity > 0) {
    if (FreeList<T>::count < FreeList<T>::kCapacity && type == bound_type<T>()) {
      FreeList<T>::kept[FreeList<T>::count++] = self;
      Py_DECREF(type);
      return;
    }
  }
  type->tp_free(self);
  Py_DECREF(type);  // heap-type instances own a reference to their type
}

}  // namespace zol::py

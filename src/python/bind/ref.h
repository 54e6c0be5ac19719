// Ref: an owning reference to a Python object.
//
// A Ref owns exactly one strong reference, or none (null). It is made only
// by Ref::steal (take over a new reference, e.g. a CPython call's result) or
// Ref::borrow (add a reference to a borrowed pointer), and hands its
// reference away with release(). A raw PyObject* anywhere in the binding
// layer is a borrowed pointer. Class code never calls Py_INCREF/Py_DECREF.
#pragma once

#include <Python.h>

#include <utility>

namespace zol::py {

class Ref {
 public:
  Ref() = default;
  Ref(const Ref& other) : ptr_(other.ptr_) { Py_XINCREF(ptr_); }
  Ref(Ref&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ~Ref() { Py_XDECREF(ptr_); }

  // Installs the new object before dropping the old one, so dropping the old
  // one (which may run arbitrary code) never sees a half-assigned Ref.
  Ref& operator=(Ref other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }

  // steal takes over `p`, a new reference or null.
  [[nodiscard]] static Ref steal(PyObject* p) { return Ref(p); }
  // borrow adds a reference to `p`, a borrowed pointer or null.
  [[nodiscard]] static Ref borrow(PyObject* p) {
    Py_XINCREF(p);
    return Ref(p);
  }

  PyObject* get() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  // release returns the reference (a new reference for the caller) and
  // leaves this Ref null.
  [[nodiscard]] PyObject* release() { return std::exchange(ptr_, nullptr); }

 private:
  explicit Ref(PyObject* p) : ptr_(p) {}
  PyObject* ptr_ = nullptr;  // null or a strong reference
};

// none returns a new reference to None.
inline Ref none() { return Ref::borrow(Py_None); }
inline Ref boolean(bool value) { return Ref::borrow(value ? Py_True : Py_False); }
inline Ref not_implemented() { return Ref::borrow(Py_NotImplemented); }

}  // namespace zol::py

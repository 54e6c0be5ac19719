// Failure handling at the Python boundary.
//
// Binding code reports a failure by setting a Python error and throwing
// PythonErrorSet (the raise_* helpers do both). Every function that CPython
// calls runs its body inside guard(), which turns whatever escapes into a
// Python error and the slot's error return value:
//   PythonErrorSet      -> the error already set
//   zol::InternalError  -> the internal-error exception (a BaseException,
//                          registry.h)
//   std::bad_alloc      -> MemoryError
//   anything else       -> the internal-error exception
// No C++ exception ever reaches the interpreter. Which exception a core
// error value becomes is the module's to say, through ErrorMapping
// (convert.h).
//
// guard also holds back the diagnostic events raised during the call: a
// logging handler may give up the interpreter lock, and other threads must
// not find the call's objects still borrowed. They are delivered when the
// outermost guard on the thread returns, after every borrow is released.
#pragma once

#include <Python.h>

#include <new>
#include <string_view>

#include "base/internal_error.h"
#include "base/log.h"
#include "bind/ref.h"
#include "bind/registry.h"

namespace zol::py {

// Marker: a Python error is set and the call must fail.
struct PythonErrorSet {};

// throw_python_error is for a CPython call that failed and set an error.
[[noreturn, gnu::cold]] void throw_python_error();

// raise sets `type` (borrowed; null stands for SystemError) with `message`
// and throws PythonErrorSet.
[[noreturn, gnu::cold]] void raise(PyObject* type, std::string_view message);

// raise_internal raises the internal-error exception with `message`, the
// condition that failed.
[[noreturn, gnu::cold]] void raise_internal(std::string_view message);

// raise_borrow_conflict raises RuntimeError "Already borrowed" (exclusive
// access refused) or "Already mutably borrowed" (shared access refused).
[[noreturn, gnu::cold]] void raise_borrow_conflict(bool wanted_exclusive);

// check returns `r` when it holds an object and fails the call otherwise
// (the CPython call that produced it has set the error).
inline Ref check(Ref r) {
  if (!r) throw_python_error();
  return r;
}

namespace detail {
[[gnu::cold]] void set_error_from_current_exception() noexcept;
}

// guard runs `body` and returns its result, or `on_error` with a Python
// error set when anything was thrown. The events `body` raised are delivered
// after that (the error stays set).
template <class R, class Body>
R guard(R on_error, Body&& body) noexcept {
  log::DeferredEvents events;  // declared first: delivers after body's borrows
  try {
    return body();
  } catch (...) {
    detail::set_error_from_current_exception();
    return on_error;
  }
}

}  // namespace zol::py

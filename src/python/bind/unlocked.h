// Long core work without the interpreter lock.
//
//   StateTree deep_copy(const StateTree& self, ...) {
//     WithoutInterpreterLock unlocked;   // other Python threads run meanwhile
//     return self.deep_copy();
//   }
//
// For the body of a bound function whose arguments are all converted
// already and which touches no Python object until the scope ends. The
// receiver's borrow was taken under the lock before the call and is
// released under it after, so another thread that reaches the same object
// meanwhile gets the usual borrow error, and readers only meet readers.
// Core events wait in the call's deferred scope (log.h) and are delivered
// once the lock is back; which levels are wanted is settled before the lock
// is released, so events nobody wants are not built meanwhile. The lock is
// taken back when the scope ends, also when an exception leaves it, before
// the call's error is raised.
#pragma once

#include <Python.h>

#include "base/log.h"

namespace zol::py {

class WithoutInterpreterLock {
 public:
  WithoutInterpreterLock() noexcept : saved_((log::settle_levels(), PyEval_SaveThread())) {}
  ~WithoutInterpreterLock() { PyEval_RestoreThread(saved_); }

  WithoutInterpreterLock(const WithoutInterpreterLock&) = delete;
  WithoutInterpreterLock& operator=(const WithoutInterpreterLock&) = delete;

 private:
  PyThreadState* saved_;
};

}  // namespace zol::py

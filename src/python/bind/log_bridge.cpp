// Forwards the core's diagnostic events to Python's logging.
//
// Events go to the logger the module names; debug maps to logging.DEBUG and
// trace to level 5. The level checks read the logger's own level cache
// (filled by Logger.isEnabledFor and cleared by logging whenever a level
// changes), so a disabled event runs no Python code and builds no text.
//
// The sink functions may be called from any thread: `enabled` and `emit`
// take the interpreter lock for themselves (a no-op for the usual caller,
// which holds it); `known_disabled` never waits for it.
#include "bind/log_bridge.h"

#include <Python.h>

#include "base/log.h"
#include "bind/errors.h"
#include "bind/registry.h"

namespace zol::py {
namespace {

constexpr int kTraceLevel = 5;
constexpr int kDebugLevel = 10;

int python_level(log::Level level) {
  return level == log::Level::kTrace ? kTraceLevel : kDebugLevel;
}

// InterpreterLock holds the interpreter lock for its scope, taking it when
// the calling thread does not hold it yet.
class InterpreterLock {
 public:
  InterpreterLock() noexcept : state_(PyGILState_Ensure()) {}
  ~InterpreterLock() { PyGILState_Release(state_); }
  InterpreterLock(const InterpreterLock&) = delete;
  InterpreterLock& operator=(const InterpreterLock&) = delete;

 private:
  PyGILState_STATE state_;
};

// KeptError sets aside the Python error being raised, if any, for its
// scope: an event may fire while the call that raised it is failing.
class KeptError {
 public:
  KeptError() noexcept { PyErr_Fetch(&type_, &value_, &traceback_); }
  ~KeptError() { PyErr_Restore(type_, value_, traceback_); }
  KeptError(const KeptError&) = delete;
  KeptError& operator=(const KeptError&) = delete;

 private:
  PyObject* type_;  // the three parts are owned until restored
  PyObject* value_;
  PyObject* traceback_;
};

// holds_interpreter_lock is true when this thread holds the interpreter lock.
// Before 3.13 the only public test is PyGILState_Check, which answers yes
// for every thread once subinterpreters exist; the module supports none.
bool holds_interpreter_lock() noexcept {
#if PY_VERSION_HEX >= 0x030D0000
  return PyThreadState_GetUnchecked() != nullptr;  // null while detached
#else
  return PyGILState_Check() == 1;
#endif
}

// cached_answer returns the logger's cached answer for `py_level`, Py_True or
// Py_False (borrowed), or null when it is not cached. Runs no Python code;
// needs the interpreter lock and no pending error.
PyObject* cached_answer(int py_level) {
  PyObject* cache = registry().logger_cache;
  if (cache == nullptr) return nullptr;
  Ref key = Ref::steal(PyLong_FromLong(py_level));  // a cached small int
  PyObject* answer = key ? PyDict_GetItemWithError(cache, key.get()) : nullptr;
  PyErr_Clear();
  return answer;
}

bool enabled(log::Level level) noexcept {
  if (!Py_IsInitialized()) return false;
  InterpreterLock lock;
  KeptError kept;
  const int py_level = python_level(level);
  if (PyObject* cached = cached_answer(py_level)) return cached == Py_True;
  Ref answer = Ref::steal(
      PyObject_CallMethod(registry().logger, "isEnabledFor", "i", py_level));
  const bool on = answer && PyObject_IsTrue(answer.get()) == 1;
  PyErr_Clear();
  return on;
}

bool known_disabled(log::Level level) noexcept {
  if (!Py_IsInitialized()) return true;
  // Without the interpreter lock the cache cannot be read, and waiting for
  // the lock is what this check must never do.
  if (!holds_interpreter_lock()) return false;
  KeptError kept;
  return cached_answer(python_level(level)) == Py_False;
}

void emit(log::Level level, std::string_view message) noexcept {
  if (!Py_IsInitialized()) return;
  InterpreterLock lock;
  KeptError kept;
  Ref text = Ref::steal(
      PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
  if (text) {
    // "%s" keeps any percent sign in the message from being formatted.
    Ref done = Ref::steal(PyObject_CallMethod(registry().logger, "log", "isO",
                                              python_level(level), "%s", text.get()));
  }
  PyErr_Clear();
}

const log::LogSink kPythonSink{&enabled, &emit, &known_disabled};

}  // namespace

void install_log_bridge(const char* logger_name) {
  Registry& reg = registry();
  if (reg.logger == nullptr) {
    Ref logging = check(Ref::steal(PyImport_ImportModule("logging")));
    reg.logger = check(Ref::steal(
        PyObject_CallMethod(logging.get(), "getLogger", "s", logger_name))).release();
    Ref cache = Ref::steal(PyObject_GetAttrString(reg.logger, "_cache"));
    // Without a usable cache every check asks the logger.
    if (cache && PyDict_Check(cache.get())) reg.logger_cache = cache.release();
    PyErr_Clear();
  }
  log::install_sink(&kPythonSink);
}

}  // namespace zol::py

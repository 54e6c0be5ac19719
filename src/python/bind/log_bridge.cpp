// Forwards the core's diagnostic events to Python's logging.
//
// The enabled check reads the logger's own level cache
// (filled by Logger.isEnabledFor and cleared by logging whenever a level
// changes), so a disabled event runs no Python code and builds no text.
//
// Both sink functions may be called from any thread: each takes the
// interpreter lock for itself (a no-op for the usual caller, which holds it).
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

// The logger (borrowed from the registry), fetched on first use; null with
// no error set when logging is unavailable.
PyObject* logger() {
  Registry& reg = registry();
  if (reg.logger == nullptr) {
    Ref logging = Ref::steal(PyImport_ImportModule("logging"));
    if (logging) {
      reg.logger = PyObject_CallMethod(logging.get(), "getLogger", "s", reg.logger_name);
    }
    if (reg.logger != nullptr) {
      PyObject* cache = PyObject_GetAttrString(reg.logger, "_cache");
      if (cache != nullptr && PyDict_Check(cache)) reg.logger_cache = cache;
      else Py_XDECREF(cache);  // no usable cache: every check asks the logger
    }
    PyErr_Clear();
  }
  return reg.logger;
}

bool enabled_uncached(PyObject* log, int level) {
  Ref answer = Ref::steal(PyObject_CallMethod(log, "isEnabledFor", "i", level));
  if (!answer) return false;
  return PyObject_IsTrue(answer.get()) == 1;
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

bool enabled(log::Level level) noexcept {
  if (!Py_IsInitialized()) return false;
  InterpreterLock lock;
  // An event may fire while a Python error is being raised; keep it intact.
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  bool on = false;
  if (PyObject* log = logger()) {
    const int py_level = python_level(level);
    PyObject* cache = registry().logger_cache;
    Ref key = Ref::steal(PyLong_FromLong(py_level));  // a cached small int
    PyObject* cached =
        (cache != nullptr && key) ? PyDict_GetItemWithError(cache, key.get()) : nullptr;
    on = cached != nullptr ? cached == Py_True : enabled_uncached(log, py_level);
    PyErr_Clear();
  }
  PyErr_Restore(type, value, traceback);
  return on;
}

void emit(log::Level level, std::string_view message) noexcept {
  if (!Py_IsInitialized()) return;
  InterpreterLock lock;
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  if (PyObject* log = logger()) {
    Ref text = Ref::steal(
        PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
    if (text) {
      // "%s" keeps any percent sign in the message from being formatted.
      Ref done = Ref::steal(
          PyObject_CallMethod(log, "log", "isO", python_level(level), "%s", text.get()));
    }
    PyErr_Clear();
  }
  PyErr_Restore(type, value, traceback);
}

const log::LogSink kPythonSink{&enabled, &emit};

}  // namespace

void install_log_bridge(const char* logger_name) {
  registry().logger_name = logger_name;
  log::install_sink(&kPythonSink);
}

}  // namespace zol::py

// The registry: the type objects and exception types of a module, and the
// Python objects the toolkit keeps for itself.
//
// The toolkit knows no class and no exception type of the module that uses
// it. Each type object lives in TypeSlot<T>, keyed by the bound record T,
// filled when the class is registered (ClassBuilder::add_to). Each exception
// type lives in ExceptionSlot<E>, keyed by a tag type that names it, and is
// created first thing at import, as is the toolkit's own internal-error
// exception. Creating a type can run Python code that switches threads, so
// nothing is created lazily where two threads could race to create it. Each
// non-null pointer is a strong reference that is never released: the module
// uses single-phase initialisation and lives until the process ends. All
// access happens with the interpreter lock held.
#pragma once

#include <Python.h>

#include <concepts>
#include <string_view>

namespace zol::py {

// TypeSlot<T> holds the type object of the bound record T.
template <class T>
struct TypeSlot {
  static inline PyTypeObject* type = nullptr;  // strong reference; null before registration
};

// An exception type of the module is named once, by a tag type:
//
//   struct H256Error { static constexpr const char* kDottedName = "h256.H256Error"; };
//
// It is a direct subclass of Exception without a docstring; the dotted name
// gives its __module__ and __name__.
template <class E>
concept ExceptionTag = requires {
  { E::kDottedName } -> std::convertible_to<const char*>;
};

template <ExceptionTag E>
struct ExceptionSlot {
  static inline PyObject* type = nullptr;  // strong reference; null before creation
};

namespace detail {
// Creates the exception type in `slot` unless it exists already.
void create_exception_type(PyObject*& slot, const char* dotted_name, PyObject* base,
                           const char* doc);
}  // namespace detail

// create_exception_types creates the exception types E...; the module's
// initialisation calls it, after create_internal_error_type and before it
// registers anything. Throws PythonErrorSet when CPython fails.
template <ExceptionTag... E>
void create_exception_types() {
  (detail::create_exception_type(ExceptionSlot<E>::type, E::kDottedName, PyExc_Exception, nullptr),
   ...);
}

// exception_type returns the exception type named by E (borrowed). Before
// create_exception_types has run it is null, and raising through it raises
// SystemError instead.
template <ExceptionTag E>
PyObject* exception_type() {
  return ExceptionSlot<E>::type;
}

// The toolkit's own objects; only the binding layer's own code touches them.
struct Registry {
  PyObject* internal_error = nullptr;  // see create_internal_error_type
  PyObject* logger = nullptr;          // the module's logger, fetched at import
  PyObject* logger_cache = nullptr;    // that logger's level cache dict, or null
};

// registry returns the process's registry.
Registry& registry();

// create_internal_error_type creates the internal-error exception that
// guard() raises for a broken invariant: "<module_name>.InternalError", a
// direct subclass of BaseException. The module's initialisation calls it
// before anything else. Throws PythonErrorSet when CPython fails.
void create_internal_error_type(std::string_view module_name);

// internal_error_type returns the internal-error exception (borrowed), or
// null before it has been created.
inline PyObject* internal_error_type() { return registry().internal_error; }

}  // namespace zol::py

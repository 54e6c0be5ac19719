/*
 * Builds the module objects of the tree: each member added through add, add_function or
 * add_exception becomes an attribute, and its name is appended to __all__, which the first add
 * creates when it is missing. Submodules and exceptions go under the name CPython reports for
 * them, and functions carry the dotted name as their module. A CPython failure throws with the
 * Python error still set.
 */
#include "bind/module.h"

#include "bind/errors.h"

namespace zol::py {

Module::Module(const char* short_name, std::string dotted_name)
    : module_(check(Ref::steal(PyModule_New(short_name)))), dotted_name_(std::move(dotted_name)) {}

Module::Module(Ref module, std::string dotted_name)
    : module_(std::move(module)), dotted_name_(std::move(dotted_name)) {}

void Module::add(const char* name, const Ref& value) {
  if (PyObject_SetAttrString(module_.get(), name, value.get()) != 0) throw_python_error();
  Ref all = Ref::steal(PyObject_GetAttrString(module_.get(), "__all__"));
  // Only a missing __all__ (AttributeError) is cleared and answered with a fresh empty list; any
  // other error propagates.
  if (!all) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw_python_error();
    PyErr_Clear();
    all = check(Ref::steal(PyList_New(0)));
    if (PyObject_SetAttrString(module_.get(), "__all__", all.get()) != 0) throw_python_error();
  }
  Ref text = check(Ref::steal(PyUnicode_FromString(name)));
  if (PyList_Append(all.get(), text.get()) != 0) throw_python_error();
}

void Module::add(const Module& submodule) {
  Ref name = check(Ref::steal(PyModule_GetNameObject(submodule.get())));
  const char* utf8 = PyUnicode_AsUTF8(name.get());
  if (utf8 == nullptr) throw_python_error();
  add(utf8, submodule.module_);
}

void Module::add_exception(PyObject* type) {
  if (type == nullptr) throw_python_error();
  Ref name = check(Ref::steal(PyObject_GetAttrString(type, "__name__")));
  const char* utf8 = PyUnicode_AsUTF8(name.get());
  if (utf8 == nullptr) throw_python_error();
  add(utf8, Ref::borrow(type));
}

void Module::add_function(const PyMethodDef& def) {
  // Function objects keep a pointer to their definition for their lifetime,
  // which is the process's.
  auto* stored = new PyMethodDef(def);
  // The dotted name becomes the function's __module__.
  Ref module_name = check(Ref::steal(PyUnicode_FromString(dotted_name_.c_str())));
  Ref fn = check(Ref::steal(PyCFunction_NewEx(stored, nullptr, module_name.get())));
  add(def.ml_name, fn);
}

}  // namespace zol::py

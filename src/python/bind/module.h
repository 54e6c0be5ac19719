// Module objects of the module tree.
//
// Every module carries its short name as __name__ ("keys", not
// "zol_python.common.state.keys"); the dotted name is kept beside it because
// classes report it as their __module__ so that pickle can find them.
// Registering a member sets the attribute and appends its name to __all__.
#pragma once

#include <Python.h>

#include <string>

#include "bind/ref.h"
#include "bind/registry.h"

namespace zol::py {

class Module {
 public:
  // Creates a new module named `short_name`, reached as `dotted_name`.
  Module(const char* short_name, std::string dotted_name);
  // Wraps an existing module object (the top-level module).
  Module(Ref module, std::string dotted_name);

  // add sets attribute `name` to `value` and appends `name` to __all__.
  void add(const char* name, const Ref& value);
  void add(const Module& submodule);
  // add_function registers a module-level function; `def` is copied into
  // storage that lives as long as the process.
  void add_function(const PyMethodDef& def);
  // add_exception registers the exception type named by E under its
  // __name__.
  template <ExceptionTag E>
  void add_exception() {
    add_exception(exception_type<E>());
  }

  PyObject* get() const { return module_.get(); }
  const std::string& dotted_name() const { return dotted_name_; }

 private:
  void add_exception(PyObject* type);

  Ref module_;
  std::string dotted_name_;
};

}  // namespace zol::py

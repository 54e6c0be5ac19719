#include "bind/class_builder.h"

#include <cstring>
#include <string>

namespace zol::py::detail {

PyObject* no_constructor(PyTypeObject*, PyObject*, PyObject*) noexcept {
  PyErr_SetString(PyExc_TypeError, "No constructor defined");
  return nullptr;
}

PyTypeObject* create_type(ClassStorage* storage, const char* name, ClassId id,
                          std::size_t basic_size, Module& module) {
  if (!storage->methods.empty()) {
    storage->methods.push_back({nullptr, nullptr, 0, nullptr});
    storage->slots.push_back({Py_tp_methods, storage->methods.data()});
  }
  if (!storage->properties.empty()) {
    storage->properties.push_back({nullptr, nullptr, nullptr, nullptr, nullptr});
    storage->slots.push_back({Py_tp_getset, storage->properties.data()});
  }
  if (!storage->doc.empty()) storage->slots.push_back({Py_tp_doc, storage->doc.data()});
  storage->slots.push_back({0, nullptr});

  // Created under its dotted name, so CPython sets __module__ itself; then
  // tp_name is pointed at the bare name inside the same type-owned copy of
  // the dotted name, which keeps messages and repr()s short.
  const std::string dotted = module.dotted_name() + "." + name;
  PyType_Spec spec{dotted.c_str(), static_cast<int>(basic_size), 0,
                   Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE, storage->slots.data()};
  Ref type = check(Ref::steal(PyType_FromSpec(&spec)));
  auto* type_object = reinterpret_cast<PyTypeObject*>(type.get());
  type_object->tp_name += dotted.size() - std::strlen(name);

  module.add(name, type);
  registry().types[static_cast<std::size_t>(id)] = reinterpret_cast<PyTypeObject*>(type.release());
  return type_object;
}

void set_class_attribute(PyTypeObject* type, const char* name, const Ref& value) {
  // Immutable types refuse setattr; the dictionary is written directly while
  // the class is still being built, then the type's caches are reset.
  if (PyDict_SetItemString(type->tp_dict, name, value.get()) != 0) throw_python_error();
  PyType_Modified(type);
}

}  // namespace zol::py::detail

#include "bind/class_builder.h"

#include <cstring>
#include <string>

namespace zol::py::detail {

PyObject* no_constructor(PyTypeObject*, PyObject*, PyObject*) noexcept {
  PyErr_SetString(PyExc_TypeError, "No constructor defined");
  return nullptr;
}

PyTypeObject* create_type(ClassStorage* storage, const char* name, std::size_t basic_size,
                          Module& module, PyTypeObject*& slot) {
  // A second type for the same record would leave instances of the first
  // failing every conversion to it.
  if (slot != nullptr) raise_internal("class registered twice");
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
  slot = reinterpret_cast<PyTypeObject*>(type.release());
  return slot;
}

std::string with_typed_members(const std::string& doc, const std::vector<std::string>& members) {
  static constexpr std::string_view kSignatureEnd = "\n--\n\n";
  const std::size_t end = doc.find(kSignatureEnd);
  const std::size_t split = end == std::string::npos ? 0 : end + kSignatureEnd.size();
  std::string out = doc.substr(0, split) + "typed members:\n";
  for (const std::string& member : members) out += member + "\n";
  return out + "\n" + doc.substr(split);
}

void add_typed_equality(ClassStorage& storage) {
  if (!typed_signatures_enabled()) return;
  storage.typed_members.emplace_back("__eq__(value: object, /) -> bool");
  storage.typed_members.emplace_back("__ne__(value: object, /) -> bool");
}

std::pair<const char*, const char*> binary_operator_names(int slot) {
  switch (slot) {
    case Py_nb_add: return {"__add__", "__radd__"};
    case Py_nb_subtract: return {"__sub__", "__rsub__"};
    case Py_nb_multiply: return {"__mul__", "__rmul__"};
    case Py_nb_true_divide: return {"__truediv__", "__rtruediv__"};
    case Py_nb_floor_divide: return {"__floordiv__", "__rfloordiv__"};
    case Py_nb_remainder: return {"__mod__", "__rmod__"};
    case Py_nb_power: return {"__pow__", "__rpow__"};
    default: return {"__unknown_binary__", "__unknown_binary__"};
  }
}

const char* unary_operator_name(int slot) {
  switch (slot) {
    case Py_nb_negative: return "__neg__";
    case Py_nb_positive: return "__pos__";
    case Py_nb_absolute: return "__abs__";
    case Py_nb_int: return "__int__";
    case Py_nb_float: return "__float__";
    case Py_nb_bool: return "__bool__";
    default: return "__unknown_unary__";
  }
}

void set_class_attribute(PyTypeObject* type, const char* name, const Ref& value) {
  // Immutable types refuse setattr; the dictionary is written directly while
  // the class is still being built, then the type's caches are reset.
  if (PyDict_SetItemString(type->tp_dict, name, value.get()) != 0) throw_python_error();
  PyType_Modified(type);
}

}  // namespace zol::py::detail

// The module's entry point: builds the module tree and enters every
// submodule in sys.modules so that each can be imported by dotted name.
#include <Python.h>

#include <string>
#include <string_view>

#include "bind/errors.h"
#include "bind/log_bridge.h"
#include "bind/module.h"
#include "exceptions.h"
#include "submodules.h"

namespace zol::py {
namespace {

PyModuleDef g_module_def = {
    PyModuleDef_HEAD_INIT, "zol_python", "Native bindings and utilities for Python.",
    -1,  // single-phase initialisation, no per-module state
    nullptr, nullptr, nullptr, nullptr, nullptr,
};

// The module tree, parents before children, siblings in registration
// order. It drives both the building of the tree and the entries written to
// sys.modules.
enum class Order { kMembersFirst, kChildrenFirst };

struct Submodule {
  std::string_view dotted;  // "zol_python.common.state"
  void (*fill)(Module&);    // registers the module's own members
  Order order;              // own members before or after the children
};

constexpr Submodule kTree[] = {
    {"zol_python.decimal", &register_decimal, Order::kMembersFirst},
    {"zol_python.h256", &register_h256, Order::kMembersFirst},
    {"zol_python.common", &register_common, Order::kChildrenFirst},
    {"zol_python.common.requests", &register_requests, Order::kMembersFirst},
    {"zol_python.common.requests.intents", &register_intents, Order::kMembersFirst},
    {"zol_python.common.enums", &register_enums, Order::kMembersFirst},
    {"zol_python.common.state", &register_state, Order::kMembersFirst},
    {"zol_python.common.state.keys", &register_keys, Order::kMembersFirst},
    {"zol_python.common.transactions", &register_transactions, Order::kMembersFirst},
    {"zol_python.common.specs", &register_specs, Order::kMembersFirst},
    {"zol_python.common.accounting", &register_accounting, Order::kMembersFirst},
};

std::string_view parent_of(std::string_view dotted) { return dotted.substr(0, dotted.rfind('.')); }
std::string_view short_name_of(std::string_view dotted) { return dotted.substr(dotted.rfind('.') + 1); }

// build returns the module kTree[index] with its members and, recursively,
// its children (the entries after it whose parent it is).
Module build(std::size_t index) {
  const Submodule& node = kTree[index];
  const std::string short_name(short_name_of(node.dotted));
  Module module(short_name.c_str(), std::string(node.dotted));
  if (node.order == Order::kMembersFirst) node.fill(module);
  for (std::size_t i = index + 1; i < std::size(kTree); ++i)
    if (parent_of(kTree[i].dotted) == node.dotted) module.add(build(i));
  if (node.order == Order::kChildrenFirst) node.fill(module);
  return module;
}

// enter_in_sys_modules writes sys.modules[dotted] for a module reached from
// `top` by the attribute path in `dotted` ("zol_python.common.state" is
// top.common.state), as importers will see it.
void enter_in_sys_modules(PyObject* top, std::string_view dotted) {
  Ref module = Ref::borrow(top);
  std::string_view rest = dotted.substr(dotted.find('.') + 1);
  while (!rest.empty()) {
    const std::size_t dot = rest.find('.');
    const std::string name(rest.substr(0, dot));
    module = check(Ref::steal(PyObject_GetAttrString(module.get(), name.c_str())));
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
  }
  const std::string key(dotted);
  if (PyDict_SetItemString(PyImport_GetModuleDict(), key.c_str(), module.get()) != 0)
    throw_python_error();
}

PyObject* init_module() {
  create_internal_error_type("zol_python");
  create_exception_types<ZolCommonError, DecimalError, H256Error>();
  Module top(check(Ref::steal(PyModule_Create(&g_module_def))), "zol_python");
  install_log_bridge("zol_python");
  import_datetime();

  // Each top-level submodule is added, then entered in sys.modules with all
  // of its descendants, before the next one is built.
  for (std::size_t i = 0; i < std::size(kTree); ++i) {
    if (parent_of(kTree[i].dotted) != "zol_python") continue;
    top.add(build(i));
    for (std::size_t j = i; j < std::size(kTree); ++j)
      if (j == i || kTree[j].dotted.starts_with(std::string(kTree[i].dotted) + "."))
        enter_in_sys_modules(top.get(), kTree[j].dotted);
  }
  return Ref::borrow(top.get()).release();
}

}  // namespace
}  // namespace zol::py

PyMODINIT_FUNC PyInit_zol_python() {
  return zol::py::guard<PyObject*>(nullptr, [] { return zol::py::init_module(); });
}

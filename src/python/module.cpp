// The module's entry point: builds the module tree and enters every
// submodule in sys.modules so that each can be imported by dotted name.
#include <Python.h>

#include <string>
#include <string_view>

#include "bind/errors.h"
#include "bind/module.h"
#include "submodules.h"

namespace zol::py {
namespace {

PyModuleDef g_module_def = {
    PyModuleDef_HEAD_INIT, "zol_python", "Native bindings and utilities for Python.",
    -1,  // single-phase initialisation, no per-module state
    nullptr, nullptr, nullptr, nullptr, nullptr,
};

// filled returns the submodule `short_name` of `parent` with its members
// registered by `fill`; the caller adds it to `parent`.
Module filled(const Module& parent, const char* short_name, void (*fill)(Module&)) {
  Module module(short_name, parent.dotted_name() + "." + short_name);
  fill(module);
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

void build_common(Module& top) {
  Module common("common", "zol_python.common");

  Module requests = filled(common, "requests", &register_requests);
  requests.add(filled(requests, "intents", &register_intents));
  common.add(requests);
  common.add(filled(common, "enums", &register_enums));
  Module state = filled(common, "state", &register_state);
  state.add(filled(state, "keys", &register_keys));
  common.add(state);
  common.add(filled(common, "transactions", &register_transactions));
  common.add(filled(common, "specs", &register_specs));
  common.add(filled(common, "accounting", &register_accounting));
  register_common(common);
  top.add(common);

  for (std::string_view dotted :
       {"zol_python.common", "zol_python.common.requests", "zol_python.common.requests.intents",
        "zol_python.common.enums", "zol_python.common.state", "zol_python.common.state.keys",
        "zol_python.common.transactions", "zol_python.common.specs",
        "zol_python.common.accounting"}) {
    enter_in_sys_modules(top.get(), dotted);
  }
}

PyObject* init_module() {
  Module top(check(Ref::steal(PyModule_Create(&g_module_def))), "zol_python");
  install_log_bridge();

  top.add(filled(top, "decimal", &register_decimal));
  enter_in_sys_modules(top.get(), "zol_python.decimal");
  top.add(filled(top, "h256", &register_h256));
  enter_in_sys_modules(top.get(), "zol_python.h256");
  build_common(top);
  return Ref::borrow(top.get()).release();
}

}  // namespace
}  // namespace zol::py

PyMODINIT_FUNC PyInit_zol_python() {
  return zol::py::guard<PyObject*>(nullptr, [] { return zol::py::init_module(); });
}

// The module's entry point: builds the module tree and enters every
// submodule in sys.modules so that each can be imported by dotted name.
#include <Python.h>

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

void enter_in_sys_modules(const char* dotted_name, PyObject* module) {
  if (PyDict_SetItemString(PyImport_GetModuleDict(), dotted_name, module) != 0)
    throw_python_error();
}

Ref attribute(PyObject* obj, const char* name) {
  return check(Ref::steal(PyObject_GetAttrString(obj, name)));
}

void build_common(Module& top) {
  Module common("common", "zol_python.common");

  Module requests("requests", "zol_python.common.requests");
  register_requests(requests);
  Module intents("intents", "zol_python.common.requests.intents");
  register_intents(intents);
  requests.add(intents);
  common.add(requests);

  Module enums("enums", "zol_python.common.enums");
  register_enums(enums);
  common.add(enums);

  Module state("state", "zol_python.common.state");
  register_state(state);
  Module keys("keys", "zol_python.common.state.keys");
  register_keys(keys);
  state.add(keys);
  common.add(state);

  Module transactions("transactions", "zol_python.common.transactions");
  register_transactions(transactions);
  common.add(transactions);

  Module specs("specs", "zol_python.common.specs");
  register_specs(specs);
  common.add(specs);

  Module accounting("accounting", "zol_python.common.accounting");
  register_accounting(accounting);
  common.add(accounting);

  register_common(common);
  top.add(common);

  // Each entry is looked up from `common` itself, as importers will see it.
  Ref common_obj = attribute(top.get(), "common");
  Ref requests_obj = attribute(common_obj.get(), "requests");
  Ref state_obj = attribute(common_obj.get(), "state");
  enter_in_sys_modules("zol_python.common", common_obj.get());
  enter_in_sys_modules("zol_python.common.requests", requests_obj.get());
  enter_in_sys_modules("zol_python.common.requests.intents",
                       attribute(requests_obj.get(), "intents").get());
  enter_in_sys_modules("zol_python.common.enums", attribute(common_obj.get(), "enums").get());
  enter_in_sys_modules("zol_python.common.state", state_obj.get());
  enter_in_sys_modules("zol_python.common.state.keys", attribute(state_obj.get(), "keys").get());
  enter_in_sys_modules("zol_python.common.transactions",
                       attribute(common_obj.get(), "transactions").get());
  enter_in_sys_modules("zol_python.common.specs", attribute(common_obj.get(), "specs").get());
  enter_in_sys_modules("zol_python.common.accounting",
                       attribute(common_obj.get(), "accounting").get());
}

PyObject* init_module() {
  Module top(check(Ref::steal(PyModule_Create(&g_module_def))), "zol_python");
  install_log_bridge();

  Module decimal("decimal", "zol_python.decimal");
  register_decimal(decimal);
  top.add(decimal);
  enter_in_sys_modules("zol_python.decimal", decimal.get());

  Module h256("h256", "zol_python.h256");
  register_h256(h256);
  top.add(h256);
  enter_in_sys_modules("zol_python.h256", h256.get());

  build_common(top);
  return Ref::borrow(top.get()).release();
}

}  // namespace
}  // namespace zol::py

PyMODINIT_FUNC PyInit_zol_python() {
  return zol::py::guard<PyObject*>(nullptr, [] { return zol::py::init_module(); });
}

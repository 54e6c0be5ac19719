#include "bind/registry.h"

#include "bind/errors.h"

namespace zol::py {
namespace {

struct ExceptionSpec {
  const char* dotted_name;
  PyObject* base;
  const char* doc;
};

ExceptionSpec exception_spec(ExceptionId id) {
  switch (id) {
    case ExceptionId::kInternal:
      return {"zol_python.InternalError", PyExc_BaseException,
              "A broken internal invariant of the native module."};
    case ExceptionId::kZolCommon: return {"zol_common.ZolCommonError", PyExc_Exception, nullptr};
    case ExceptionId::kDecimal: return {"decimal.DecimalError", PyExc_Exception, nullptr};
    case ExceptionId::kH256: return {"h256.H256Error", PyExc_Exception, nullptr};
    case ExceptionId::kCount: break;
  }
  return {"zol_python.InternalError", PyExc_BaseException, nullptr};
}

}  // namespace

Registry& registry() {
  static Registry instance;
  return instance;
}

void create_exception_types() {
  for (std::size_t i = 0; i < static_cast<std::size_t>(ExceptionId::kCount); ++i) {
    PyObject*& slot = registry().exceptions[i];
    if (slot != nullptr) continue;
    const ExceptionSpec spec = exception_spec(static_cast<ExceptionId>(i));
    slot = PyErr_NewExceptionWithDoc(spec.dotted_name, spec.doc, spec.base, nullptr);
    if (slot == nullptr) throw_python_error();
  }
}

}  // namespace zol::py

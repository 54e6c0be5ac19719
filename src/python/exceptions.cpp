/*
 * Turns a core Error into ZolCommonError, either raised at once or returned as a converter
 * failure.
 */
#include "exceptions.h"

#include "bind/errors.h"

namespace zol::py {

void raise_error(const zol::Error& error) {
  raise(exception_type<ZolCommonError>(), error.message());
}

ConvertError core_failure(const zol::Error& error) {
  return module_failure(exception_type<ZolCommonError>(), error.message());
}

}  // namespace zol::py

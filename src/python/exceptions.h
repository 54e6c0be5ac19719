// The module's exception types, each named once here, and the mapping of
// the core's Error to ZolCommonError. module.cpp creates the types first
// thing at import; each submodule registers its own.
#pragma once

#include "base/error.h"
#include "bind/convert.h"
#include "bind/registry.h"

namespace zol::py {

// Every Error that reaches Python, and the explicit checks of the item, key,
// specification and request classes (zol_python.common).
struct ZolCommonError {
  static constexpr const char* kDottedName = "zol_common.ZolCommonError";
};

// Failed decimal conversions and arithmetic (zol_python.decimal).
struct DecimalError {
  static constexpr const char* kDottedName = "decimal.DecimalError";
};

// A tree word of the wrong length (zol_python.h256).
struct H256Error {
  static constexpr const char* kDottedName = "h256.H256Error";
};

// raise_error is the one mapping of a core Error to Python: ZolCommonError
// carrying the error's message.
[[noreturn, gnu::cold]] void raise_error(const zol::Error& error);

// The converter-side twin of raise_error.
[[gnu::cold]] ConvertError core_failure(const zol::Error& error);

template <>
struct ErrorMapping<zol::Error> {
  [[noreturn]] static void raise(const zol::Error& error) { raise_error(error); }
};

}  // namespace zol::py

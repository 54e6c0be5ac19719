// The Python class of the product symbol, and the product-symbol argument
// that key and request constructors share.
#pragma once

#include "bind/convert.h"
#include "bind/instance.h"
#include "primitives/product_symbol.h"

namespace zol::py {

template <>
struct BoundClass<primitives::ProductSymbol> : BoundAs<"ProductSymbol"> {};

// A product symbol given as a ProductSymbol instance (whose text is parsed
// again) or as a str; parse failures raise ZolCommonError.
struct ProductSymbolArg {
  primitives::ProductSymbol value;
};

template <>
struct Converter<ProductSymbolArg> {
  static constexpr const char* kTypeName = "ProductSymbol";
  static constexpr const char* kArgAnnotation = "ProductSymbol | str";
  static Converted<ProductSymbolArg> from_py(PyObject* obj);
};

}  // namespace zol::py

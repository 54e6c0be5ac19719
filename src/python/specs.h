// The Python classes of the product-specs area, wherever they register:
// SpecsKind, ProductSpecs, SingleNamePerpetual, IndexFundPerpetual,
// QuarterlyExpiryFuture and Quarter in zol_python.common.specs,
// TradableProductParameters in zol_python.common.state, SpecsKey and
// TradableProductKey in zol_python.common.state.keys; and the conversions
// of the values they carry.
//
//   Converter<UnderlyingSymbol>  a str validated as an underlying symbol
//                                (errors raise ZolCommonError); back as its
//                                text without the padding.
//   Converter<Instant>           a datetime whose tzinfo equals
//                                datetime.timezone.utc (instant.cpp); back as
//                                such a datetime, truncated to microseconds.
//   Converter<WideInstant>       results only: the same datetime, or the
//                                OverflowError of an argument out of range.
//   Converter<Allocation>        results only: a new dict from str to Decimal
//                                in the map's order.
#pragma once

#include <map>

#include "bind/convert.h"
#include "bind/instance.h"
#include "bind/module.h"
#include "decimal/recorded.h"
#include "primitives/underlying_symbol.h"
#include "specs/product_specs.h"
#include "specs/quarter.h"
#include "specs/specs_key.h"
#include "specs/tradable_product.h"

namespace zol::py {

template <>
struct BoundClass<specs::SpecsKind> : BoundAs<"SpecsKind"> {};
template <>
struct BoundClass<specs::ProductSpecs> : BoundAs<"ProductSpecs"> {};
template <>
struct BoundClass<specs::SingleNamePerpetual> : BoundAs<"SingleNamePerpetual"> {};
template <>
struct BoundClass<specs::IndexFundPerpetual> : BoundAs<"IndexFundPerpetual"> {};
template <>
struct BoundClass<specs::QuarterlyExpiryFuture> : BoundAs<"QuarterlyExpiryFuture"> {};
template <>
struct BoundClass<specs::Quarter> : BoundAs<"Quarter"> {};
template <>
struct BoundClass<specs::TradableProductParameters> : BoundAs<"TradableProductParameters"> {};
template <>
struct BoundClass<specs::SpecsKey> : BoundAs<"SpecsKey"> {};
template <>
struct BoundClass<specs::TradableProductKey> : BoundAs<"TradableProductKey"> {};

template <>
struct Converter<primitives::UnderlyingSymbol> {
  static constexpr const char* kTypeName = "str";
  static Converted<primitives::UnderlyingSymbol> from_py(PyObject* obj);
  static Ref to_py(const primitives::UnderlyingSymbol& symbol) {
    return zol::py::to_py(primitives::underlying_text(symbol));
  }
};

template <>
struct Converter<specs::Instant> {
  static constexpr const char* kTypeName = "datetime";
  // Errors: not a datetime, TypeError naming the class; a naive one,
  // TypeError "expected a datetime with non-None tzinfo" (both get the
  // argument prefix); a tzinfo not equal to timezone.utc, ValueError
  // "expected datetime.timezone.utc"; a datetime an Instant cannot hold
  // (outside 1677-09-21..2262-04-11), OverflowError.
  static Converted<specs::Instant> from_py(PyObject* obj);
  static Ref to_py(specs::Instant instant);
};

// A calendar result: raised as the argument's OverflowError when an Instant
// could not hold it, so that every datetime returned is a valid argument.
template <>
struct Converter<specs::WideInstant> {
  static constexpr const char* kResultAnnotation = "datetime";
  static Ref to_py(specs::WideInstant instant);
};

// Registration of the classes of this area that live in other submodules
// (specs_keys.cpp), called by those submodules in their __all__ order.
void register_tradable_product_parameters(Module& module);  // common.state
void register_specs_key(Module& module);                    // common.state.keys
void register_tradable_product_key(Module& module);         // common.state.keys

using Allocation = std::map<primitives::UnderlyingSymbol, decimal::UnscaledI128>;

template <>
struct Converter<Allocation> {
  static constexpr const char* kResultAnnotation = "dict[str, Decimal]";
  static Ref to_py(const Allocation& allocation);
};

}  // namespace zol::py

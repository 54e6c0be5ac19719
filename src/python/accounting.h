// The Python class of zol_python.common.accounting.
#pragma once

#include "accounting/price.h"
#include "bind/instance.h"

namespace zol::py {

template <>
struct BoundClass<accounting::MarkPriceMetadata>
    : BoundAs<ClassId::kMarkPriceMetadata, "MarkPriceMetadata"> {};

}  // namespace zol::py

// The Python class of zol_python.common.accounting.
#pragma once

#include "accounting/price.h"
#include "bind/instance.h"

namespace zol::py {

template <>
struct BoundClass<accounting::MarkPriceMetadata> : BoundAs<"MarkPriceMetadata"> {};

}  // namespace zol::py

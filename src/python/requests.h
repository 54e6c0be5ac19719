// The Python classes of zol_python.common.requests.
#pragma once

#include "bind/instance.h"
#include "primitives/stamped_time_value.h"

namespace zol::py {

// AdvanceTime exposes the stamped time value record.
template <>
struct BoundClass<primitives::StampedTimeValue> : BoundAs<ClassId::kAdvanceTime, "AdvanceTime"> {};

}  // namespace zol::py

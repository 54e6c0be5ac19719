// The Python classes of zol_python.common.requests: the operator commands.
#pragma once

#include "bind/instance.h"
#include "primitives/stamped_time_value.h"
#include "requests/operator_requests.h"

namespace zol::py {

// AdvanceTime exposes the stamped time value record.
template <>
struct BoundClass<primitives::StampedTimeValue> : BoundAs<"AdvanceTime"> {};
// Each specialisation names the Python class that wraps a core request record; requests.cpp builds
// a class for each of these types under the name given.
template <>
struct BoundClass<requests::AdvanceEpoch> : BoundAs<"AdvanceEpoch"> {};
template <>
struct BoundClass<requests::AdvanceSettlementEpoch> : BoundAs<"AdvanceSettlementEpoch"> {};
template <>
struct BoundClass<requests::Block> : BoundAs<"Block"> {};
template <>
struct BoundClass<requests::IndexPrice> : BoundAs<"IndexPrice"> {};
template <>
struct BoundClass<requests::MintPriceCheckpoint> : BoundAs<"MintPriceCheckpoint"> {};
// Its additions and removals hold TradableProductKey values, whose class is bound in specs.h.
template <>
struct BoundClass<requests::UpdateProductListings> : BoundAs<"UpdateProductListings"> {};
// ListOf<SettlementAction> reads this class's name for the annotation of the actions argument:
// Sequence[SettlementAction].
template <>
struct BoundClass<requests::SettlementAction> : BoundAs<"SettlementAction"> {};

}  // namespace zol::py

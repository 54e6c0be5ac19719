// The Python classes of zol_python.common.requests: the operator commands.
#pragma once

#include "bind/instance.h"
#include "primitives/stamped_time_value.h"
#include "requests/operator_requests.h"

namespace zol::py {

// AdvanceTime exposes the stamped time value record.
template <>
struct BoundClass<primitives::StampedTimeValue> : BoundAs<ClassId::kAdvanceTime, "AdvanceTime"> {};
template <>
struct BoundClass<requests::AdvanceEpoch> : BoundAs<ClassId::kAdvanceEpoch, "AdvanceEpoch"> {};
template <>
struct BoundClass<requests::AdvanceSettlementEpoch>
    : BoundAs<ClassId::kAdvanceSettlementEpoch, "AdvanceSettlementEpoch"> {};
template <>
struct BoundClass<requests::Block> : BoundAs<ClassId::kBlock, "Block"> {};
template <>
struct BoundClass<requests::IndexPrice> : BoundAs<ClassId::kIndexPrice, "IndexPrice"> {};
template <>
struct BoundClass<requests::MintPriceCheckpoint>
    : BoundAs<ClassId::kMintPriceCheckpoint, "MintPriceCheckpoint"> {};
template <>
struct BoundClass<requests::UpdateProductListings>
    : BoundAs<ClassId::kUpdateProductListings, "UpdateProductListings"> {};
template <>
struct BoundClass<requests::SettlementAction>
    : BoundAs<ClassId::kSettlementAction, "SettlementAction"> {};

}  // namespace zol::py

// The Python classes of zol_python.common.state.keys.
#pragma once

#include "bind/instance.h"
#include "keys/key_records.h"

namespace zol::py {

// Each specialization gives the Python class name that a key record is bound as. The builders in
// keys.cpp pass no name of their own, so this is the name Python code sees.
template <>
struct BoundClass<keys::TraderKey> : BoundAs<"TraderKey"> {};
template <>
struct BoundClass<keys::StrategyKey> : BoundAs<"StrategyKey"> {};
template <>
struct BoundClass<keys::PositionKey> : BoundAs<"PositionKey"> {};
template <>
struct BoundClass<keys::BookOrderKey> : BoundAs<"BookOrderKey"> {};
template <>
struct BoundClass<keys::PriceKey> : BoundAs<"PriceKey"> {};
template <>
struct BoundClass<keys::InsuranceFundKey> : BoundAs<"InsuranceFundKey"> {};
template <>
struct BoundClass<keys::StatsKey> : BoundAs<"StatsKey"> {};
template <>
struct BoundClass<keys::SignerKey> : BoundAs<"SignerKey"> {};
template <>
struct BoundClass<keys::InsuranceFundContributionKey> : BoundAs<"InsuranceFundContributionKey"> {};
// The last key bound in this list, matching the registration order in keys.cpp.
template <>
struct BoundClass<keys::EpochMetadataKey> : BoundAs<"EpochMetadataKey"> {};

}  // namespace zol::py

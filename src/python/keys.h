// The Python classes of zol_python.common.state.keys.
#pragma once

#include "bind/instance.h"
#include "keys/key_records.h"

namespace zol::py {

template <>
struct BoundClass<keys::TraderKey> : BoundAs<ClassId::kTraderKey, "TraderKey"> {};
template <>
struct BoundClass<keys::StrategyKey> : BoundAs<ClassId::kStrategyKey, "StrategyKey"> {};
template <>
struct BoundClass<keys::PositionKey> : BoundAs<ClassId::kPositionKey, "PositionKey"> {};
template <>
struct BoundClass<keys::BookOrderKey> : BoundAs<ClassId::kBookOrderKey, "BookOrderKey"> {};
template <>
struct BoundClass<keys::PriceKey> : BoundAs<ClassId::kPriceKey, "PriceKey"> {};
template <>
struct BoundClass<keys::InsuranceFundKey> : BoundAs<ClassId::kInsuranceFundKey, "InsuranceFundKey"> {};
template <>
struct BoundClass<keys::StatsKey> : BoundAs<ClassId::kStatsKey, "StatsKey"> {};
template <>
struct BoundClass<keys::SignerKey> : BoundAs<ClassId::kSignerKey, "SignerKey"> {};
template <>
struct BoundClass<keys::InsuranceFundContributionKey> : BoundAs<ClassId::kInsuranceFundContributionKey, "InsuranceFundContributionKey"> {};
template <>
struct BoundClass<keys::EpochMetadataKey> : BoundAs<ClassId::kEpochMetadataKey, "EpochMetadataKey"> {};

}  // namespace zol::py

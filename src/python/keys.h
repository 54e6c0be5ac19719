// The Python classes of zol_python.common.state.keys.
#pragma once

#include "bind/instance.h"
#include "keys/key_records.h"

namespace zol::py {

#define ZOL_BOUND_KEY(Record)                              \
  template <>                                              \
  struct BoundClass<keys::Record> {                        \
    static constexpr ClassId kId = ClassId::k##Record;     \
    static constexpr const char* kName = #Record;          \
  };

ZOL_BOUND_KEY(TraderKey)
ZOL_BOUND_KEY(StrategyKey)
ZOL_BOUND_KEY(PositionKey)
ZOL_BOUND_KEY(BookOrderKey)
ZOL_BOUND_KEY(PriceKey)
ZOL_BOUND_KEY(InsuranceFundKey)
ZOL_BOUND_KEY(StatsKey)
ZOL_BOUND_KEY(SignerKey)
ZOL_BOUND_KEY(InsuranceFundContributionKey)
ZOL_BOUND_KEY(EpochMetadataKey)

#undef ZOL_BOUND_KEY

}  // namespace zol::py

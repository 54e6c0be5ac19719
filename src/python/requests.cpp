// zol_python.common.requests: operator requests.
#include "requests.h"

#include "bind/class_builder.h"
#include "submodules.h"

namespace zol::py {
namespace {

using primitives::StampedTimeValue;

StampedTimeValue make_advance_time(std::uint64_t value, std::int64_t timestamp) {
  return {value, timestamp};
}

}  // namespace

void register_requests(Module& module) {
  // Requests compare by identity and have no deep copy.
  ClassBuilder<StampedTimeValue>()
      .constructor<&make_advance_time, "value", "timestamp">()
      .property(member<"value", &StampedTimeValue::value>())
      .property(member<"timestamp", &StampedTimeValue::timestamp>())
      .repr<static_cast<std::string (*)(const StampedTimeValue&)>(&primitives::debug_form)>()
      .add_to(module);
}

}  // namespace zol::py

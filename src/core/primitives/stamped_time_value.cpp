/*
 * Formats a StampedTimeValue for debugging as a struct-style text showing its value and timestamp
 * in decimal.
 */
#include "primitives/stamped_time_value.h"

#include "base/debug_format.h"

namespace zol::primitives {

std::string debug_form(const StampedTimeValue& stamped) {
  return DebugStruct("StampedTimeValue")
      .field("value", std::to_string(stamped.value))
      .field("timestamp", std::to_string(stamped.timestamp))
      .finish();
}

}  // namespace zol::primitives

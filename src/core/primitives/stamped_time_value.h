// StampedTimeValue: the verified state's relative time in seconds, stamped
// with the wall-clock time (seconds since the Unix epoch) it was taken at.
#pragma once

#include <cstdint>
#include <string>

namespace zol::primitives {

struct StampedTimeValue {
  std::uint64_t value = 0;
  std::int64_t timestamp = 0;
  friend bool operator==(const StampedTimeValue&, const StampedTimeValue&) = default;
};

// debug_form returns "StampedTimeValue { value: V, timestamp: T }".
std::string debug_form(const StampedTimeValue& stamped);

}  // namespace zol::primitives

// CapturingSink: a log sink that keeps the message of every event at one of
// `kLevels`, for tests of the diagnostic events a call raises. A test
// installs it (log::LogSink{&Sink::enabled, &Sink::emit}) and clears
// `events` first; each list of levels has its own `events`.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.h"

namespace zol::testing {

template <log::Level... kLevels>
struct CapturingSink {
  static inline std::mutex mutex;
  static inline std::vector<std::string> events;
  static bool enabled(log::Level level) noexcept { return ((level == kLevels) || ...); }
  static void emit(log::Level, std::string_view message) noexcept {
    std::lock_guard<std::mutex> lock(mutex);
    events.emplace_back(message);
  }
};

}  // namespace zol::testing

// Helpers shared by the specification-language tests.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.h"
#include "decimal/parse.h"
#include "specs/atom.h"

namespace zol::specs::testing {

// num and str: the atoms of a number and of a string, from text.
inline Atom num(std::string_view text) { return Atom{Num{decimal::parse_plain(text).value()}}; }
inline Atom str(std::string_view text) { return Atom{Str{std::string(text)}}; }

// DebugSink keeps the debug events of the process, for a test that installs
// it as the log sink.
struct DebugSink {
  static inline std::mutex mutex;
  static inline std::vector<std::string> events;
  static bool enabled(log::Level level) noexcept { return level == log::Level::kDebug; }
  static void emit(log::Level, std::string_view message) noexcept {
    std::lock_guard<std::mutex> lock(mutex);
    events.emplace_back(message);
  }
};

}  // namespace zol::specs::testing

// Diagnostic events of the core.
//
// The core reports a few events (operator-context initialisation, genesis
// steps, specification evaluation) at debug or trace level. It installs no
// output of its own: the embedding layer installs one `LogSink`. A disabled
// event costs one call to the sink's `enabled` and builds no text:
//
//   log::debug("Environment app context ", name, " ", path.string());
//
// concatenates its pieces only after `enabled(Level::kDebug)` said yes.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace zol::log {

enum class Level { kTrace, kDebug };

// LogSink is installed once by the embedding layer. Both functions must be
// callable from any thread the core runs on; neither may throw.
struct LogSink {
  bool (*enabled)(Level level) noexcept;
  void (*emit)(Level level, std::string_view message) noexcept;
};

// install_sink replaces the process's sink; passing nullptr disables every
// event. The sink pointer must stay valid until it is replaced.
void install_sink(const LogSink* sink) noexcept;

// The installed sink, or nullptr.
const LogSink* current_sink() noexcept;

namespace detail {

inline void append_piece(std::string& out, std::string_view piece) { out.append(piece); }
template <std::integral T>
void append_piece(std::string& out, T value) { out.append(std::to_string(value)); }

}  // namespace detail

template <class... Pieces>
void event(Level level, const Pieces&... pieces) {
  const LogSink* sink = current_sink();
  if (sink == nullptr || !sink->enabled(level)) return;
  std::string message;
  (detail::append_piece(message, pieces), ...);
  sink->emit(level, message);
}

template <class... Pieces>
void debug(const Pieces&... pieces) { event(Level::kDebug, pieces...); }

template <class... Pieces>
void trace(const Pieces&... pieces) { event(Level::kTrace, pieces...); }

}  // namespace zol::log

// Diagnostic events of the core.
//
// The core reports a few events (operator-context initialisation, genesis
// steps, specification evaluation) at debug or trace level. It installs no
// output of its own: the embedding layer installs one `LogSink`. A disabled
// event costs one call to the sink's `enabled` and builds no text:
//
//   log::debug("Environment app context ", name, " ", path.string());
//
// concatenates its pieces only after `enabled(Level::kDebug)` said yes. Code
// that must compute a piece before the call (a decimal's text) tests
// `log::enabled` itself; it is the one way to ask.
//
// The sink may run code of the embedding layer that waits for other threads
// (a Python logging handler gives up the interpreter lock while it writes).
// So no event is delivered while a core lock is held: code that raises
// events under a lock opens a `DeferredEvents` scope before taking the lock,
// and the events are delivered when the scope closes, after the lock.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// enabled tells whether an event of `level` should be built now. Inside a
// deferred scope the sink is not asked (asking may run embedding code): the
// event is kept and filtered when it is delivered.
bool enabled(Level level) noexcept;

// DeferredEvents collects the events this thread raises while it is alive
// and delivers them to the sink when it is destroyed. Declare it before the
// lock guard whose scope raises events, so it outlives the guard. Scopes
// nest; each delivers its own events.
class DeferredEvents {
 public:
  DeferredEvents() noexcept;
  ~DeferredEvents();
  DeferredEvents(const DeferredEvents&) = delete;  // bound to this thread's stack
  DeferredEvents& operator=(const DeferredEvents&) = delete;

  // record keeps one event; called by event() while this scope is open.
  void record(Level level, std::string message) {
    events_.emplace_back(level, std::move(message));
  }

  // active returns this thread's innermost open scope, or nullptr.
  static DeferredEvents* active() noexcept;

 private:
  std::vector<std::pair<Level, std::string>> events_;
  DeferredEvents* outer_;  // the scope this one nests in, or nullptr
};

namespace detail {

inline void append_piece(std::string& out, std::string_view piece) { out.append(piece); }
template <std::integral T>
void append_piece(std::string& out, T value) { out.append(std::to_string(value)); }

}  // namespace detail

template <class... Pieces>
void event(Level level, const Pieces&... pieces) {
  if (!enabled(level)) return;
  std::string message;
  (detail::append_piece(message, pieces), ...);
  if (DeferredEvents* deferred = DeferredEvents::active()) {
    deferred->record(level, std::move(message));
  } else if (const LogSink* sink = current_sink()) {
    sink->emit(level, message);
  }
}

template <class... Pieces>
void debug(const Pieces&... pieces) { event(Level::kDebug, pieces...); }

template <class... Pieces>
void trace(const Pieces&... pieces) { event(Level::kTrace, pieces...); }

}  // namespace zol::log

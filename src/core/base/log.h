// Diagnostic events of the core.
//
// The core reports a few events (operator-context initialisation, genesis
// steps, specification evaluation) at debug or trace level. It installs no
// output of its own: the embedding layer installs one `LogSink`. A disabled
// event builds no text:
//
//   log::debug("Environment app context ", name, " ", path.string());
//
// concatenates its pieces only after `enabled(Level::kDebug)` said yes. Code
// that must compute a piece before the call (a decimal's text) tests
// `log::enabled` itself; it is the one way to ask.
//
// The sink may run code of the embedding layer that waits for other threads
// (a Python logging handler gives up the interpreter lock while it writes).
// So no event is delivered while this thread holds something another thread
// may wait for: a core lock, or a borrow the embedding layer took for a call.
// Such code opens a `DeferredEvents` scope first; the events raised while any
// scope is open on the thread are kept in order and delivered when its
// outermost scope closes. While a scope is open the core asks the sink only
// `known_disabled`, which never runs embedding code or waits.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <utility>

namespace zol::log {

enum class Level { kTrace, kDebug };

// LogSink is installed once by the embedding layer. Its functions must be
// callable from any thread the core runs on; none may throw.
struct LogSink {
  // enabled tells whether events of `level` are wanted. It may run embedding
  // code and wait for other threads.
  bool (*enabled)(Level level) noexcept;
  void (*emit)(Level level, std::string_view message) noexcept;
  // known_disabled (optional) answers at once, running no embedding code and
  // waiting for nothing: true only when events of `level` are certainly
  // unwanted. When it cannot tell, or is null, an event raised inside a
  // deferred scope is built, and filtered through `enabled` on delivery.
  bool (*known_disabled)(Level level) noexcept = nullptr;
};

// install_sink replaces the process's sink; passing nullptr disables every
// event. The sink pointer must stay valid until it is replaced.
void install_sink(const LogSink* sink) noexcept;

// The installed sink, or nullptr.
const LogSink* current_sink() noexcept;

// enabled tells whether an event of `level` should be built now. Outside a
// deferred scope the sink decides; inside one, it is true unless the sink
// knows at once that the level is disabled. Inside a scope the sink is asked
// once per level until the thread's outermost scope closes: one bound call
// converting many amounts pays for one check, and a level changed between
// calls is seen by the next call.
bool enabled(Level level) noexcept;

// settle_levels asks the sink's `enabled` for both levels now and keeps the
// answers until the thread's outermost scope closes: for a stretch of work
// that must not ask the sink at all (the embedding's lock released), so that
// events of an unwanted level are not even built there. Only inside a
// deferred scope; outside one it does nothing.
void settle_levels() noexcept;

// QuietThread makes this thread want no event while it lives: enabled() is
// false, without asking the sink, and nothing is built or kept. A call's
// helper threads (base/parallel.h) run so: their work raises no event by
// rule, and they must never ask the sink, which may need the embedding's
// lock that the calling thread has let go.
class QuietThread {
 public:
  QuietThread() noexcept;
  ~QuietThread();
  QuietThread(const QuietThread&) = delete;
  QuietThread& operator=(const QuietThread&) = delete;

 private:
  unsigned saved_;
};

// DeferredEvents keeps the events this thread raises while it is open. Open
// it before the lock guard or borrow whose scope raises events, so that it
// outlives them. Scopes nest: the events of all of them are delivered, in
// the order they were raised and filtered through the sink's `enabled`, when
// the thread's outermost scope closes. Opening and closing a scope that
// recorded nothing costs a few instructions on thread-local data.
namespace detail {

// The thread's deferred scopes in one word: kScopeStep times the number of
// open scopes, plus kPendingEvents while it holds events to deliver, plus the
// sink's quick answers kept until the outermost scope closes (four bits, see
// log.cpp). Inline in every call of the embedding layer, so constinit (no
// wrapper call) and one word: closing the outermost scope with nothing to
// deliver or forget brings it back to zero, one subtraction and one branch
// on one thread-local address.
inline constexpr unsigned kScopeStep = 32;
inline constexpr unsigned kPendingEvents = 1;
extern constinit thread_local unsigned t_scope_state;
// A scope closed and left the state non-zero: an outer scope is still open,
// or events wait, and are delivered when no scope is, or answers are kept,
// and are forgotten then.
[[gnu::cold]] void closed_scope_left_state() noexcept;

}  // namespace detail

class DeferredEvents {
 public:
  DeferredEvents() noexcept { detail::t_scope_state += detail::kScopeStep; }
  ~DeferredEvents() {
    if ((detail::t_scope_state -= detail::kScopeStep) != 0) [[unlikely]]
      detail::closed_scope_left_state();
  }
  DeferredEvents(const DeferredEvents&) = delete;  // bound to this thread's stack
  DeferredEvents& operator=(const DeferredEvents&) = delete;
};

namespace detail {

inline void append_piece(std::string& out, std::string_view piece) { out.append(piece); }
template <std::integral T>
void append_piece(std::string& out, T value) { out.append(std::to_string(value)); }

// dispatch hands a built event to the sink, or keeps it for delivery when a
// deferred scope is open. Throws std::bad_alloc when it cannot be kept.
void dispatch(Level level, std::string message);

}  // namespace detail

template <class... Pieces>
void event(Level level, const Pieces&... pieces) {
  if (!enabled(level)) return;
  std::string message;
  (detail::append_piece(message, pieces), ...);
  detail::dispatch(level, std::move(message));
}

template <class... Pieces>
void debug(const Pieces&... pieces) { event(Level::kDebug, pieces...); }

template <class... Pieces>
void trace(const Pieces&... pieces) { event(Level::kTrace, pieces...); }

}  // namespace zol::log

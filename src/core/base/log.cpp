#include "base/log.h"

#include <atomic>
#include <utility>
#include <vector>

namespace zol::log {
namespace {

struct PendingEvent {
  Level level;
  std::string message;
};

std::atomic<const LogSink*> g_sink{nullptr};

thread_local std::vector<PendingEvent> t_pending;

}  // namespace

namespace detail {

// kPendingEvents is set while t_pending holds events, so that closing a scope
// that recorded nothing never touches the vector (whose first use registers
// its destructor).
constinit thread_local unsigned t_scope_state = 0;

static bool scope_open() noexcept { return t_scope_state >= kScopeStep; }

// Each level's two bits below kScopeStep: "the sink was asked" and "the sink
// knows it is disabled". A bound call converting many amounts asks once; a
// level changed between calls is seen by the next call.
constexpr unsigned kKeptAnswers = kScopeStep - 1 - kPendingEvents;
constexpr unsigned asked_bit(Level level) { return level == Level::kTrace ? 2 : 8; }
constexpr unsigned disabled_bit(Level level) { return level == Level::kTrace ? 4 : 16; }
static_assert((asked_bit(Level::kTrace) | disabled_bit(Level::kTrace) | asked_bit(Level::kDebug) |
               disabled_bit(Level::kDebug)) == kKeptAnswers);

// Delivers the thread's events once its outermost scope has closed.
static void deliver_pending() noexcept {
  // Taken out first: a handler may call back into the embedding layer, whose
  // calls open and close scopes of their own and deliver their events then.
  std::vector<PendingEvent> events = std::exchange(t_pending, {});
  t_scope_state &= ~kPendingEvents;
  const LogSink* sink = current_sink();
  if (sink == nullptr) return;
  for (const PendingEvent& e : events)
    if (sink->enabled(e.level)) sink->emit(e.level, e.message);
}

// Out of line so that closing the outermost scope with nothing to deliver
// or forget stays two instructions.
void closed_scope_left_state() noexcept {
  if (scope_open()) return;
  t_scope_state &= ~kKeptAnswers;
  if (t_scope_state == kPendingEvents) deliver_pending();
}

}  // namespace detail

void install_sink(const LogSink* sink) noexcept { g_sink.store(sink, std::memory_order_release); }

const LogSink* current_sink() noexcept { return g_sink.load(std::memory_order_acquire); }

bool enabled(Level level) noexcept {
  const LogSink* sink = current_sink();
  if (sink == nullptr) return false;
  if (!detail::scope_open()) return sink->enabled(level);
  if (sink->known_disabled == nullptr) return true;
  unsigned& state = detail::t_scope_state;
  if ((state & detail::asked_bit(level)) == 0) {
    state |= detail::asked_bit(level);
    if (sink->known_disabled(level)) state |= detail::disabled_bit(level);
  }
  return (state & detail::disabled_bit(level)) == 0;
}

// A scope open with both levels asked and known disabled: enabled() is
// false at once and the scope's closing has nothing to deliver.
QuietThread::QuietThread() noexcept : saved_(detail::t_scope_state) {
  detail::t_scope_state = detail::kScopeStep | detail::kKeptAnswers;
}
QuietThread::~QuietThread() { detail::t_scope_state = saved_; }

void settle_levels() noexcept {
  const LogSink* sink = current_sink();
  if (sink == nullptr || !detail::scope_open()) return;
  for (const Level level : {Level::kTrace, Level::kDebug}) {
    unsigned& state = detail::t_scope_state;
    state |= detail::asked_bit(level);
    if (sink->enabled(level)) state &= ~detail::disabled_bit(level);
    else state |= detail::disabled_bit(level);
  }
}

namespace detail {

void dispatch(Level level, std::string message) {
  if (scope_open()) {
    t_pending.push_back({level, std::move(message)});
    t_scope_state |= kPendingEvents;
    return;
  }
  if (const LogSink* sink = current_sink()) sink->emit(level, message);
}

}  // namespace detail
}  // namespace zol::log

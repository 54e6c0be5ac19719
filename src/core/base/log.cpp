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

constinit thread_local int t_open_scopes = 0;
// kHasPending: t_pending holds events (so that closing a scope that recorded
// nothing never touches the vector, whose first use registers its
// destructor). The other bits hold the sink's quick answers, kept until the
// outermost scope closes: asked_bit and disabled_bit below.
constinit thread_local unsigned char t_scope_state = 0;

}  // namespace detail

namespace {

constexpr unsigned char kHasPending = 1;
// A level's two bits in t_scope_state: "asked", and "known disabled".
unsigned char asked_bit(Level level) { return level == Level::kTrace ? 2 : 8; }
unsigned char disabled_bit(Level level) { return level == Level::kTrace ? 4 : 16; }

}  // namespace

namespace detail {

// Out of line so that closing a scope with nothing to do stays a few
// instructions.
[[gnu::noinline]] void close_outermost() noexcept {
  const bool has_pending = (t_scope_state & kHasPending) != 0;
  t_scope_state = 0;
  if (!has_pending) return;
  // Taken out first: a handler may call back into the embedding layer, whose
  // calls open and close scopes of their own and deliver their events then.
  std::vector<PendingEvent> events = std::exchange(t_pending, {});
  const LogSink* sink = current_sink();
  if (sink == nullptr) return;
  for (const PendingEvent& e : events)
    if (sink->enabled(e.level)) sink->emit(e.level, e.message);
}

}  // namespace detail

void install_sink(const LogSink* sink) noexcept { g_sink.store(sink, std::memory_order_release); }

const LogSink* current_sink() noexcept { return g_sink.load(std::memory_order_acquire); }

bool enabled(Level level) noexcept {
  const LogSink* sink = current_sink();
  if (sink == nullptr) return false;
  if (detail::t_open_scopes == 0) return sink->enabled(level);
  if (sink->known_disabled == nullptr) return true;
  unsigned char& state = detail::t_scope_state;
  if ((state & asked_bit(level)) == 0) {
    state |= asked_bit(level);
    if (sink->known_disabled(level)) state |= disabled_bit(level);
  }
  return (state & disabled_bit(level)) == 0;
}

namespace detail {

void dispatch(Level level, std::string message) {
  if (t_open_scopes != 0) {
    t_pending.push_back({level, std::move(message)});
    t_scope_state |= kHasPending;
    return;
  }
  if (const LogSink* sink = current_sink()) sink->emit(level, message);
}

}  // namespace detail
}  // namespace zol::log

#include "base/log.h"

#include <atomic>

namespace zol::log {
namespace {

std::atomic<const LogSink*> g_sink{nullptr};
thread_local DeferredEvents* t_active_scope = nullptr;

}  // namespace

DeferredEvents::DeferredEvents() noexcept : outer_(t_active_scope) { t_active_scope = this; }

DeferredEvents::~DeferredEvents() {
  t_active_scope = outer_;
  const LogSink* sink = current_sink();
  if (sink == nullptr) return;
  for (const auto& [level, message] : events_)
    if (sink->enabled(level)) sink->emit(level, message);
}

DeferredEvents* DeferredEvents::active() noexcept { return t_active_scope; }

void install_sink(const LogSink* sink) noexcept { g_sink.store(sink, std::memory_order_release); }

const LogSink* current_sink() noexcept { return g_sink.load(std::memory_order_acquire); }

bool enabled(Level level) noexcept {
  const LogSink* sink = current_sink();
  return sink != nullptr && (t_active_scope != nullptr || sink->enabled(level));
}

}  // namespace zol::log

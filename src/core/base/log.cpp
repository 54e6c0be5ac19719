#include "base/log.h"

#include <atomic>

namespace zol::log {
namespace {

std::atomic<const LogSink*> g_sink{nullptr};

}  // namespace

void install_sink(const LogSink* sink) noexcept { g_sink.store(sink, std::memory_order_release); }

const LogSink* current_sink() noexcept { return g_sink.load(std::memory_order_acquire); }

}  // namespace zol::log

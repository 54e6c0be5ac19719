// RunOnce<T>: a value built at most once per object, on first use, and
// read without a lock afterwards.
//
// The first caller runs the initialiser; concurrent callers wait for it. If
// the initialiser throws, the cell stays failed for good: that caller gets
// the original exception (as InternalError) and every later caller an
// InternalError saying the one-time initialisation failed earlier, even if
// whatever made it fail has been fixed since. Running out of memory is the
// exception: it says nothing about the value being built, so std::bad_alloc
// goes to the caller as it is and the next use tries again. The value never
// changes after initialisation: the release store of the ready state
// publishes it, and a reader that loads that state (acquire) sees it
// complete.
//
// Diagnostic events raised by the initialiser are delivered after the
// initialisation lock is released: a log sink that waits for another thread
// must never do so while that thread may be waiting for this lock.
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "base/internal_error.h"
#include "base/log.h"

namespace zol::context {

template <class T>
class RunOnce {
 public:
  // `what` names the value in the message given after a failed start.
  RunOnce(std::function<T()> init, std::string what)
      : init_(std::move(init)), what_(std::move(what)) {}
  RunOnce(const RunOnce&) = delete;  // callers keep references into the cell
  RunOnce& operator=(const RunOnce&) = delete;

  // get returns the value, building it first if needed; the reference stays
  // valid as long as the cell. Throws InternalError when the initialiser
  // fails or failed before, and std::bad_alloc (not remembered) when it runs
  // out of memory.
  const T& get() {
    if (state_.load(std::memory_order_acquire) != State::kReady) initialise();
    return *value_;
  }

 private:
  enum class State { kEmpty, kReady, kFailed };

  void initialise() {
    log::DeferredEvents deferred;  // destroyed after `guard`: delivers unlocked
    std::lock_guard<std::mutex> guard(init_mutex_);
    switch (state_.load(std::memory_order_relaxed)) {
      case State::kReady: return;
      case State::kFailed:
        internal_failure("The one-time initialisation of the " + what_ +
                         " failed earlier: " + failure_);
      case State::kEmpty: break;
    }
    try {
      value_.emplace(init_());
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      failure_ = e.what();
      state_.store(State::kFailed, std::memory_order_release);
      if (dynamic_cast<const InternalError*>(&e) != nullptr) throw;
      internal_failure(failure_);
    }
    state_.store(State::kReady, std::memory_order_release);
  }

  std::function<T()> init_;
  std::string what_;
  std::mutex init_mutex_;  // serialises the first use
  std::atomic<State> state_{State::kEmpty};
  std::optional<T> value_;
  std::string failure_;    // message of the failed initialisation
};

}  // namespace zol::context

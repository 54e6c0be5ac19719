// PoisonableLock: a value behind a reader-writer lock that remembers a
// failed write.
//
// An exception thrown while the write lock is held (a broken invariant, a
// throwing move of a stored value) may leave the guarded value half-changed.
// The lock is then marked poisoned, the exception goes on to the caller, and
// every later access fails with the `Store` tree error carrying the lock's
// fixed description, rather than reading a map that may be broken.
//
// Running out of memory is not such a failure. Every writer of a store map
// makes room first and changes the value only once nothing is left to
// allocate, so std::bad_alloc leaves the value as it was: it goes on to the
// caller without poisoning the lock. Reads that throw change nothing and do
// not poison either.
#pragma once

#include <expected>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <string_view>
#include <type_traits>
#include <utility>

#include "smt/tree_error.h"

namespace zol::smt::detail {

template <class T>
class PoisonableLock {
 public:
  // `poisoned_text` is a static description such as "leaves map lock
  // poisoned"; it becomes the text of the Store error.
  explicit PoisonableLock(std::string_view poisoned_text, T value = T{})
      : poisoned_text_(poisoned_text), value_(std::move(value)) {}

  // Moving takes the other lock's write lock while the value moves out; the
  // new object has a lock of its own and keeps the poisoned state.
  PoisonableLock(PoisonableLock&& other)
      : PoisonableLock(std::move(other), std::unique_lock(other.mutex_)) {}
  PoisonableLock& operator=(PoisonableLock&& other) {
    if (this == &other) return *this;
    std::scoped_lock both(mutex_, other.mutex_);
    poisoned_text_ = other.poisoned_text_;
    poisoned_ = other.poisoned_;
    value_ = std::move(other.value_);
    return *this;
  }
  PoisonableLock(const PoisonableLock&) = delete;
  PoisonableLock& operator=(const PoisonableLock&) = delete;

  // read runs `f(const T&)` under the read lock and returns its result, or
  // the Store error when the lock is poisoned (then `f` does not run).
  template <class F>
  auto read(F&& f) const -> TreeResult<std::invoke_result_t<F, const T&>> {
    std::shared_lock lock(mutex_);
    if (poisoned_) [[unlikely]] return std::unexpected(TreeError::store(std::string(poisoned_text_)));
    if constexpr (std::is_void_v<std::invoke_result_t<F, const T&>>) {
      std::forward<F>(f)(value_);
      return {};
    } else {
      return std::forward<F>(f)(value_);
    }
  }

  // write runs `f(T&)` under the write lock and returns its result, or the
  // Store error when the lock is poisoned. If `f` throws, the exception
  // propagates and, unless it is std::bad_alloc, the lock is poisoned. `f`
  // must therefore leave the value unchanged when an allocation fails.
  template <class F>
  auto write(F&& f) -> TreeResult<std::invoke_result_t<F, T&>> {
    std::unique_lock lock(mutex_);
    if (poisoned_) [[unlikely]] return std::unexpected(TreeError::store(std::string(poisoned_text_)));
    try {
      if constexpr (std::is_void_v<std::invoke_result_t<F, T&>>) {
        std::forward<F>(f)(value_);
        return {};
      } else {
        return std::forward<F>(f)(value_);
      }
    } catch (const std::bad_alloc&) {
      throw;
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }

 private:
  PoisonableLock(PoisonableLock&& other, std::unique_lock<std::shared_mutex>)
      : poisoned_text_(other.poisoned_text_),
        poisoned_(other.poisoned_),
        value_(std::move(other.value_)) {}

  mutable std::shared_mutex mutex_;
  std::string_view poisoned_text_;  // static text, never owned
  bool poisoned_ = false;           // guarded by mutex_
  T value_;                         // guarded by mutex_
};

}  // namespace zol::smt::detail

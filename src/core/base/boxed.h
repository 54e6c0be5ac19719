// Boxed<T>: a T kept on the heap, with the value semantics of a T: a copy
// copies the T, equality compares the Ts.
//
// A tagged union is as wide as its widest alternative. Boxing a rare, wide
// alternative keeps every other value narrow: millions of values of a
// narrow kind then take a fraction of the memory.
//
// A move takes the T over and leaves the source empty; an empty box may
// only be destroyed or assigned to (reading it is a broken invariant).
#pragma once

#include <memory>
#include <utility>

#include "base/internal_error.h"

namespace zol {

template <class T>
class Boxed {
 public:
  Boxed() : value_(std::make_unique<T>()) {}
  Boxed(T value) : value_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit, as T is
  Boxed(const Boxed& other) : value_(std::make_unique<T>(other.get())) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    if (this != &other) value_ = std::make_unique<T>(other.get());
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  ~Boxed() = default;

  const T& get() const {
    internal_check(value_ != nullptr, "a moved-from box is not read");
    return *value_;
  }
  T& get() {
    internal_check(value_ != nullptr, "a moved-from box is not read");
    return *value_;
  }

  friend bool operator==(const Boxed& a, const Boxed& b) { return a.get() == b.get(); }

 private:
  std::unique_ptr<T> value_;
};

// unboxed returns the T a value stands for: the value itself, or what its
// box holds.
template <class T>
const T& unboxed(const T& value) {
  return value;
}
template <class T>
const T& unboxed(const Boxed<T>& box) {
  return box.get();
}
template <class T>
T& unboxed(T& value) {
  return value;
}
template <class T>
T& unboxed(Boxed<T>& box) {
  return box.get();
}

}  // namespace zol

// Box<T>: a heap-held T with value semantics, for recursive records.
//
// Expressions contain expressions; a `std::variant` member cannot hold its
// own type directly, and a bare unique_ptr would make the records move-only.
// A Box copies its value deeply and compares by value. A moved-from Box is
// empty and may only be destroyed or assigned to.
#pragma once

#include <memory>
#include <utility>

namespace zol::specs::detail {

template <class T>
class Box {
 public:
  explicit Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& other) : ptr_(std::make_unique<T>(*other.ptr_)) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) ptr_ = std::make_unique<T>(*other.ptr_);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;

  const T& operator*() const { return *ptr_; }
  T& operator*() { return *ptr_; }
  const T* operator->() const { return ptr_.get(); }
  T* operator->() { return ptr_.get(); }

  friend bool operator==(const Box& a, const Box& b) { return *a.ptr_ == *b.ptr_; }

 private:
  std::unique_ptr<T> ptr_;  // owned; null only after a move
};

}  // namespace zol::specs::detail

// WorkBudget: the work allowance shared by the transforms of one evaluation.
#pragma once

#include <cstdint>

#include "base/error.h"

namespace zol::specs::detail {

class WorkBudget {
 public:
  explicit WorkBudget(std::uint64_t units) : remaining_(units) {}

  // charge takes `units` from the allowance. It returns false, and leaves the
  // allowance exhausted, when fewer units remain: the caller must stop and
  // report exhausted_error().
  [[nodiscard]] bool charge(std::uint64_t units) {
    if (units > remaining_) {
      remaining_ = 0;
      return false;
    }
    remaining_ -= units;
    return true;
  }

  // charge_product charges a * b without overflowing.
  [[nodiscard]] bool charge_product(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > remaining_ / a) {
      remaining_ = 0;
      return false;
    }
    return charge(a * b);
  }

  std::uint64_t remaining() const { return remaining_; }

 private:
  std::uint64_t remaining_;
};

// exhausted_error is the `Other` error of a transform that ran out of work:
// "Transform work limit exceeded".
Error exhausted_error();

}  // namespace zol::specs::detail

// Transform application under a work allowance shared with the caller.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "specs/detail/work_budget.h"
#include "specs/transform.h"

namespace zol::specs::detail {

// apply_within is `apply_transform` drawing on `budget`, which the evaluator shares
// between every transform of one specification.
[[nodiscard]] Result<std::string> apply_within(const Transform& transform, std::string_view input,
                                               WorkBudget& budget);

}  // namespace zol::specs::detail

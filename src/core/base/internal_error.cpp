#include "base/internal_error.h"

#include <string>

namespace zol {

void internal_failure(std::string_view what) { throw InternalError(std::string(what)); }

void internal_check_failed(std::string_view what, std::source_location where) {
  std::string message = "internal invariant failed: ";
  message.append(what).append(" (").append(where.file_name()).append(":");
  message.append(std::to_string(where.line())).append(")");
  throw InternalError(message);
}

}  // namespace zol

/*
 * Raises InternalError. A failed check's message reads "internal invariant failed: what
 * (file.h:42)", naming the file without its directories.
 */
#include "base/internal_error.h"

#include <algorithm>
#include <string>

namespace zol {

void internal_failure(std::string_view what) { throw InternalError(std::string(what)); }

void internal_check_failed(std::string_view what, std::source_location where) {
  std::string_view file = where.file_name();
  // With no '/' present, rfind gives npos, which plus one wraps to 0 and keeps the whole name.
  file.remove_prefix(std::min(file.size(), file.rfind('/') + 1));  // npos + 1 == 0
  std::string message = "internal invariant failed: ";
  message.append(what).append(" (").append(file).append(":");
  message.append(std::to_string(where.line())).append(")");
  throw InternalError(message);
}

}  // namespace zol

// Broken invariants.
//
// Untrusted input never throws: it yields an `Error` value. A condition that
// cannot fail unless this library (or its caller inside the library) is
// wrong throws `InternalError`, which the Python boundary turns into the
// module's internal-error exception. These checks stay on in release builds:
// carrying on with a broken invariant could fork the exchange.
#pragma once

#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zol {

class InternalError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// internal_failure throws InternalError with `what` as its message.
[[noreturn, gnu::cold]] void internal_failure(std::string_view what);

[[noreturn, gnu::cold]] void internal_check_failed(std::string_view what,
                                                   std::source_location where);

// internal_check throws InternalError naming `what` (the condition that should
// have held) and the source location when `ok` is false.
inline void internal_check(bool ok, std::string_view what,
                           std::source_location where = std::source_location::current()) {
  if (!ok) [[unlikely]] internal_check_failed(what, where);
}

}  // namespace zol

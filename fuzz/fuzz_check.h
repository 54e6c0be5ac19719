// Property checks shared by the fuzz targets.
//
// A target asserts every property it can state; a property that does not
// hold aborts, so libFuzzer treats a wrong result exactly like a crash: it
// stops, writes the input as an artifact and fails the run.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "base/internal_error.h"

namespace zol::fuzz {

[[noreturn, gnu::cold]] inline void property_failed(std::string_view what,
                                                    std::source_location where) {
  std::fprintf(stderr, "%s:%u: property failed: %.*s\n", where.file_name(),
               unsigned(where.line()), int(what.size()), what.data());
  std::abort();
}

// require aborts naming `what` (the property that should have held).
inline void require(bool ok, std::string_view what,
                    std::source_location where = std::source_location::current()) {
  if (!ok) [[unlikely]] property_failed(what, where);
}

// require_equal aborts when `actual` differs from `expected`, printing both.
inline void require_equal(std::string_view actual, std::string_view expected, std::string_view what,
                          std::source_location where = std::source_location::current()) {
  if (actual == expected) [[likely]] return;
  property_failed(std::string(what) + "\n  actual:   " + std::string(actual) +
                      "\n  expected: " + std::string(expected),
                  where);
}

// internal_error_of runs `f` and returns the message of the InternalError it
// throws, or nullopt when it returns normally. Any other exception escapes
// and ends the run: the core lets nothing but InternalError out.
template <class F>
std::optional<std::string> internal_error_of(F&& f) {
  try {
    f();
  } catch (const InternalError& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

}  // namespace zol::fuzz

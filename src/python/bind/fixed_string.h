// FixedString: a string literal usable as a template argument, so that names
// of callables and parameters live in the type that binds them.
#pragma once

#include <cstddef>
#include <string_view>

namespace zol::py {

template <std::size_t N>
struct FixedString {
  char chars[N]{};
  constexpr FixedString(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
  }
  constexpr std::string_view view() const { return {chars, N - 1}; }
};

}  // namespace zol::py

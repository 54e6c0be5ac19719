// The 27-character alphabet of market symbols and its 5-bit codes.
#pragma once

#include <cstdint>
#include <string_view>

namespace zol::primitives {

// The index of a character in this string is its 5-bit code: "0" is 0,
// "A" is 1, ..., "Z" is 26. Codes 27..31 name no character.
inline constexpr std::string_view kSymbolCharset = "0ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// symbol_code returns the code of `c`, or -1 when `c` is not in the alphabet.
constexpr int symbol_code(char c) {
  if (c == '0') return 0;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
  return -1;
}

}  // namespace zol::primitives

// 128-bit integers of the compiler, named once so that -Wpedantic stays quiet
// everywhere else.
#pragma once

#include <iterator>
#include <string>

namespace zol {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// int128_text returns the decimal text of a 128-bit integer (the standard
// library's to_string stops at 64 bits).
inline std::string int128_text(UInt128 value) {
  char digits[40];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  return std::string(std::make_reverse_iterator(digits + n), std::make_reverse_iterator(digits));
}

inline std::string int128_text(Int128 value) {
  if (value >= 0) return int128_text(static_cast<UInt128>(value));
  return "-" + int128_text(UInt128(0) - static_cast<UInt128>(value));
}

}  // namespace zol

// 128-bit integers of the compiler, named once so that -Wpedantic stays quiet
// everywhere else.
#pragma once

namespace zol {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

}  // namespace zol

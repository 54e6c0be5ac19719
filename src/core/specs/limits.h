// Bounds on the work an untrusted specification text can cause.
//
// Specification texts come from the verified state and are evaluated by
// every participant, so a hostile text must neither exhaust the stack nor
// make time or memory grow faster than the text. Real specifications nest a
// handful of levels deep and transform inputs of a few kilobytes; the limits
// below are far above that.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zol::specs {

// Deepest nesting the expression parser accepts: applications, conditionals
// and quoted lists each open one level. The same bound applies to arrays and
// objects in the JSON input of a `Jq` transform, and it bounds every
// recursion over expressions and values (evaluation, debug forms).
inline constexpr std::size_t kMaxNestingDepth = 256;

// Work allowance of one evaluation (and of one direct transform
// application), in units of roughly one byte scanned or produced. Chains of
// transforms can otherwise grow a text exponentially ("$0$0" replacements,
// templates with several "{}") or rescan it once per step; every transform
// step charges the bytes it reads and writes, and a regular-expression search
// charges the text length times the size of the compiled program times the
// number of groups it extracts, so a text held in memory never exceeds the
// allowance either.
inline constexpr std::uint64_t kTransformWorkLimit = std::uint64_t{1} << 26;

}  // namespace zol::specs

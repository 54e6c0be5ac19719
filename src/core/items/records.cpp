/*
 * Builds the debug forms of ReleaseHash and SpecsExpr by wrapping the inner value's form in the
 * type name.
 */
#include "items/records.h"

#include "base/debug_format.h"

namespace zol::items {

std::string debug_form(const ReleaseHash& hash) {
  return "ReleaseHash(" + primitives::debug_form(hash.inner) + ")";
}

std::string debug_form(const SpecsExpr& expr) { return "SpecsExpr(" + debug_quote(expr.text) + ")"; }

}  // namespace zol::items

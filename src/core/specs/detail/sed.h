// The Sed transform: script splitting, replacement templates, substitution.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "specs/detail/work_budget.h"

namespace zol::specs::detail {

struct SedCommand {
  std::string_view pattern;      // borrowed from the script
  std::string_view replacement;  // borrowed from the script
};

// sed_commands returns the commands of `script` in order, skipping the
// pieces that are not commands (see transform.h). Emits the debug event
// "Found sed pattern " + the command's parts as a list of quoted texts.
std::vector<SedCommand> sed_commands(std::string_view script);

// One piece of a replacement template: literal text, or a group reference.
struct ReplacementPiece {
  std::string literal;  // inserted as is when group == kNoGroup
  int group;            // index of the group to insert, kNoGroup or kMissingGroup
};
inline constexpr int kNoGroup = -1;
// kMissingGroup marks a reference to a group the pattern lacks; it inserts
// nothing.
inline constexpr int kMissingGroup = -2;

// parse_replacement reads "$n", "${n}", "$name", "${name}" and "$$" in
// `replacement`. Groups 0..group_count-1 exist; `named` maps group names to
// their indexes (RE2::NamedCapturingGroups). Adjacent literal text is merged
// into one piece.
std::vector<ReplacementPiece> parse_replacement(std::string_view replacement, int group_count,
                                                const std::map<std::string, int>& named);

// groups_to_extract returns how many groups a match must report for
// `pieces`: group 0 and every group up to the highest one referenced.
int groups_to_extract(const std::vector<ReplacementPiece>& pieces);

// apply_sed runs every command of `script` on `input`, each replacing the
// first match in the text left by the previous one. Errors: the
// RegularExpression error of a pattern RE2 refuses; exhausted_error().
[[nodiscard]] Result<std::string> apply_sed(std::string_view script, std::string_view input,
                                            WorkBudget& budget);

}  // namespace zol::specs::detail

// The Jq transform: JSON input checking and the GJSON path subset.
//
// The input is checked by a streaming parse whose nesting is bounded while it
// runs; the path is then evaluated over the raw text, so a selected value
// comes out exactly as written (1.50 stays 1.50, spacing inside an object is
// kept) and duplicate member names resolve to the first one.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "specs/detail/work_budget.h"

namespace zol::specs::detail {

// check_json succeeds when `input` is exactly one JSON value (RFC 8259;
// surrounding whitespace and a leading UTF-8 byte order mark allowed) whose
// arrays and objects nest at most kMaxNestingDepth deep. Anything else,
// deeper nesting included, is the Other error "Expected JSON input, got " +
// the whole input.
[[nodiscard]] std::expected<void, Error> check_json(std::string_view input);

// One character test of a path component.
struct PathToken {
  enum class Kind : std::uint8_t { kByte, kAnyRun, kAnyChar };
  Kind kind;
  char byte;  // the literal byte for kByte
};

struct PathComponent {
  std::string text;               // the component with escapes removed
  std::vector<PathToken> tokens;  // the component as a wildcard pattern
  bool has_wildcard = false;      // an unescaped "*" or "?"
  bool is_count = false;          // exactly "#", the last component
};

// parse_path splits `path` into components, or returns nullopt when the
// path is outside the supported subset (see transform.h).
std::optional<std::vector<PathComponent>> parse_path(std::string_view path);

// wildcard_match tests `name` against `tokens`: "*" matches any run of
// characters, "?" one UTF-8 character. Each step of the match is charged to
// `budget`; nullopt when it runs out.
std::optional<bool> wildcard_match(const std::vector<PathToken>& tokens, std::string_view name,
                                   WorkBudget& budget);

// apply_jq checks `input` and returns the text of the value `path` selects
// in it (the empty text when none). Errors: check_json's; exhausted_error().
[[nodiscard]] Result<std::string> apply_jq(std::string_view path, std::string_view input,
                                           WorkBudget& budget);

}  // namespace zol::specs::detail

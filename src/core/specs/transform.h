// Text transforms: the derivations a product-specs text can describe.
//
// A transform maps an input text to an output text. `Sed` substitutes the
// first match of each of its regular-expression commands, `Jq` selects a
// value from JSON input by a path, `Format` fills a template, `Chained` runs
// transforms one after another, and `Passthrough` returns its input.
//
// Sed script: split at ";"; each piece is trimmed of surrounding whitespace
// (Unicode White_Space) and empty pieces are dropped. A piece longer than 4
// bytes that starts with "s" is a command: its second character is the
// delimiter, the rest is split at every delimiter, and the first two parts
// are the pattern and the replacement (further parts, such as flags, are
// ignored). Other pieces, and commands with fewer than two parts, are
// skipped. Patterns use the RE2 syntax, UTF-8, in which \d, \w and \s are
// ASCII classes. In a replacement, "$n" and "${n}" insert group n, "$name"
// and "${name}" the named group (names and numbers are the longest run of
// [A-Za-z0-9_], so "$1a" is the group named "1a": write "${1}a"), "$$" a
// single "$"; a group that does not exist or did not take part in the match
// inserts nothing, and a "$" that starts no reference stands for itself.
//
// Jq path: the dotted subset of the GJSON path syntax. Components are
// separated by "."; on an object a component selects the first member whose
// name it matches ("*" matches any run of characters, "?" any one
// character); on an array a component of decimal digits selects that
// element, and a last component "#" gives the array's length. A "\" makes
// the next character literal ("a\.b" is the member "a.b"). A path outside
// this subset (empty, with an empty component, with "|", with a component
// that starts with "@", "[", "{" or "!", or with "#" anywhere but as a whole
// last component) selects nothing. The output is the selected value's text:
// a JSON string without its quotes and escapes, any other value exactly as
// it is written in the input; nothing selected gives the empty text.
//
// Format: every "{}" of the template is replaced by the input, left to
// right; a template without "{}" is its own output.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"

namespace zol::specs {

struct Sed {
  std::string script;
  friend bool operator==(const Sed&, const Sed&) = default;
};

struct Jq {
  std::string path;
  friend bool operator==(const Jq&, const Jq&) = default;
};

struct Format {
  std::string template_text;
  friend bool operator==(const Format&, const Format&) = default;
};

struct Transform;

struct Chained {
  std::vector<Transform> steps;  // applied in order
  friend bool operator==(const Chained&, const Chained&) = default;
};

struct Passthrough {
  friend bool operator==(const Passthrough&, const Passthrough&) = default;
};

struct Transform {
  std::variant<Sed, Jq, Format, Chained, Passthrough> kind;
  friend bool operator==(const Transform&, const Transform&) = default;
};

// apply_transform returns the output of `transform` on `input`. Errors, all stopping
// the transform at once (a chain stops at its first failing step):
//   Other "Expected JSON input, got " + the whole input (Jq, input not JSON
//     or nested deeper than kMaxNestingDepth);
//   RegularExpression with RE2's own message (Sed, a pattern RE2 refuses);
//   Other "Transform work limit exceeded" (beyond kTransformWorkLimit).
[[nodiscard]] Result<std::string> apply_transform(const Transform& transform,
                                                  std::string_view input);

// debug_form returns `Sed("...")`, `Jq("...")`, `Format("...")`,
// `Chained([step, ...])` or `Passthrough`.
std::string debug_form(const Transform& transform);

}  // namespace zol::specs

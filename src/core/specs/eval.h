// Evaluation of product-specs expressions.
//
// Evaluation never loops: constants and quoted lists evaluate to themselves,
// conditionals are refused, and an application evaluates its head, then its
// arguments from left to right, then applies the head's operator:
//
//   operator        arguments                       result
//   + - * / = not   any                             refused (see below)
//   transform       a transform and a text          Str: the transform's output
//   sed, jq, format one text                        Transform(Sed/Jq/Format(text))
//   chain           transforms (none is fine)       Transform(Chained(them, in order))
//   Name            pairs (keyword, value), >= 1    Struct named Name
//   write           one value                       Void, after a debug event
//
// A structure takes its arguments two at a time: a pair whose first element
// is not a keyword is skipped, and a trailing unpaired argument is ignored.
// A constant value is taken as is; a quoted list is evaluated item by item
// into a List value (an item that evaluates to a quoted list is refused).
// Repeated keywords all remain, in argument order. `write` emits the debug
// event "num> " + a number's text, "str> " + a text, or "debug> " + the
// debug form of anything else.
//
// Every transform of one evaluation draws on one allowance of
// kTransformWorkLimit (limits.h).
#pragma once

#include <string_view>

#include "base/error.h"
#include "specs/expr.h"

namespace zol::specs {

// eval_from_str parses `text` with parse_expression and evaluates the
// expression. Errors: the parser's; eval_expression's.
[[nodiscard]] Result<Expr> eval_from_str(std::string_view text);

// eval_expression evaluates `expr`; the result is a Constant or a Quote.
// Errors, the first one met in evaluation order:
//   Other "If op not yet supported", "IfElse op not yet supported";
//   Parse "Unexpected parse error" (the head is not an operator);
//   Other "Plus op not yet supported" (likewise Minus, Times, Divide, Equal,
//     Not);
//   Other "Invalid transform expr" (not 2 arguments), "Expected a transform
//     folled by input" (not a transform and a text), and the transform's own
//     errors (transform.h);
//   Other "Invalid sed expr" / "Invalid jq expr" / "Invalid format expr"
//     (not 1 argument), "Not a string";
//   Other "Not a transform" (chain);
//   Other "Invalid make expr" (no argument), "Unexpected field " + the debug
//     form of a quoted-list item that evaluated to a quoted list;
//   Other "Invalid write expr" (not 1 argument);
//   Other "Expression nested deeper than 256 levels" (only for expressions
//     not made by the parser, which never nests that deep).
[[nodiscard]] Result<Expr> eval_expression(const Expr& expr);

}  // namespace zol::specs

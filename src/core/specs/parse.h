// Parser of product-specs texts.
//
// Grammar (whitespace is space, tab, CR, LF; the first alternative that
// succeeds wins, so "-5" is a number, "- 5" the operator Minus followed by 5,
// and "formats" the operator Format followed by the unparsed text "s"):
//
//   expr        = ws* (number | boolean | operator | keyword | string
//                      | application | if | quote)
//   number      = unsigned | "-" unsigned            ("-" multiplies by -1)
//   unsigned    = "." digits [exp] | digits ["." digits] exp
//               | digits "." [digits] | [0-9]+
//                 the first of these that matches must then read as plain
//                 decimal text, so anything with an exponent is no number
//   digits      = ([0-9] "_"*)+           exp = ("e" | "E") ["+" | "-"] digits
//   boolean     = "#t" | "#f"
//   operator    = "+" | "-" | "*" | "/" | "=" | "not" | "sed" | "jq"
//               | "format" | "chain" | "write" | "transform" | name
//   name        = ([A-Z]+ [a-z]+)+                   (the operator Make(name))
//   keyword     = ":" ! [a-z]+ ("-" [a-z]+)*
//   string      = '"' (run of chars other than '"' and '\' | escape)* '"'
//   escape      = "\u{" 1-6 hex digits "}" (a Unicode scalar value)
//               | "\" one of n r t b f \ / " | "\" ws+ (dropped)
//   application = "(" ws* expr expr* ws* ! ")"
//   if          = "(" ws* "if" ws+ expr expr [expr] ws* ")"
//   quote       = "'" ! "(" ws* expr* ws* ")"
//
// "!" marks a commitment: once the input reached it, a failure after it ends
// the whole parse instead of trying the next alternative. Applications, ifs
// and quotes nest at most kMaxNestingDepth deep.
//
// Trace events record the number reader's steps: "Parsing float ",
// "Parsing negative float ", "Recognize float in ", "Float res " and
// "Parse num res ", each followed by the text or value at that step.
#pragma once

#include <string_view>

#include "base/error.h"
#include "specs/expr.h"

namespace zol::specs {

// parse_expression skips leading whitespace and reads one expression; text
// after it is ignored. Error: Parse "Parsing error " + a diagnostic naming
// the byte offset where parsing failed, an excerpt of the input there, what
// was expected, and the enclosing rules of a committed failure, e.g.
//   Parsing error at byte 8 "s)": expected ')' in closing paren at byte 8
[[nodiscard]] Result<Expr> parse_expression(std::string_view text);

}  // namespace zol::specs

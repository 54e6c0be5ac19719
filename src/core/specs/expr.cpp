/*
 * Renders expressions as nested debug text: debug_form recurses into each child through the Atom
 * and Expr overloads, and list_form joins sequences inside brackets.
 */
#include "specs/expr.h"

namespace zol::specs {
namespace {

// Example: two number constants give "[Constant(Num(1)), Constant(Num(2))]"; an empty list gives
// "[]".
std::string list_form(const std::vector<Expr>& exprs) {
  std::string out = "[";
  for (std::size_t i = 0; i < exprs.size(); ++i) {
    if (i != 0) out += ", ";
    out += debug_form(exprs[i]);
  }
  return out + "]";
}

}  // namespace

// Recursion goes as deep as the expression nests.
std::string debug_form(const Expr& expr) {
  struct Visitor {
    std::string operator()(const Constant& c) const {
      return "Constant(" + debug_form(c.value) + ")";
    }
    std::string operator()(const Application& a) const {
      return "Application(" + debug_form(*a.head) + ", " + list_form(a.arguments) + ")";
    }
    std::string operator()(const If& i) const {
      return "If(" + debug_form(*i.condition) + ", " + debug_form(*i.then) + ")";
    }
    std::string operator()(const IfElse& i) const {
      return "IfElse(" + debug_form(*i.condition) + ", " + debug_form(*i.then) + ", " +
             debug_form(*i.otherwise) + ")";
    }
    std::string operator()(const Quote& q) const {
      return "Quote(" + list_form(q.expressions) + ")";
    }
  };
  return std::visit(Visitor{}, expr.node);
}

}  // namespace zol::specs

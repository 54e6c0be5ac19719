// Expressions of the product-specs language.
//
// A text parses into one `Expr`: a constant value, an operator application,
// a conditional with or without an else branch, or a quoted list whose
// expressions stay unevaluated until a structure field takes them.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "specs/atom.h"
#include "specs/detail/box.h"

namespace zol::specs {

struct Expr;

struct Constant {
  Atom value;
  friend bool operator==(const Constant&, const Constant&) = default;
};

struct Application {
  detail::Box<Expr> head;
  std::vector<Expr> arguments;
  friend bool operator==(const Application&, const Application&) = default;
};

struct If {
  detail::Box<Expr> condition;
  detail::Box<Expr> then;
  friend bool operator==(const If&, const If&) = default;
};

struct IfElse {
  detail::Box<Expr> condition;
  detail::Box<Expr> then;
  detail::Box<Expr> otherwise;
  friend bool operator==(const IfElse&, const IfElse&) = default;
};

struct Quote {
  std::vector<Expr> expressions;
  friend bool operator==(const Quote&, const Quote&) = default;
};

struct Expr {
  std::variant<Constant, Application, If, IfElse, Quote> node;
  friend bool operator==(const Expr&, const Expr&) = default;
};

// debug_form returns `Constant(Num(1))`, `Application(head, [arg, ...])`,
// `If(condition, then)`, `IfElse(condition, then, else)` or
// `Quote([expr, ...])`.
std::string debug_form(const Expr& expr);

}  // namespace zol::specs

/*
 * Evaluates a parsed expression tree into a constant or a quoted list. eval checks the depth and
 * dispatches on the node kind; application evaluates the head and then each argument left to
 * right, and apply_operator routes the operator kind to a helper that builds the resulting atom,
 * often moving payloads out of the argument vector. One Evaluator owns one WorkBudget, so every
 * transform applied during one eval_expression call draws on the same allowance. Depth is passed
 * down explicitly and grows by one for each nested child evaluated.
 */
#include "specs/eval.h"

#include "base/internal_error.h"
#include "base/log.h"
#include "decimal/format.h"
#include "specs/detail/transform_apply.h"
#include "specs/detail/work_budget.h"
#include "specs/limits.h"
#include "specs/parse.h"

namespace zol::specs {
namespace {

// An evaluated argument: a value, or a quoted list, which evaluates to
// itself and is borrowed from the expression rather than copied.
using Value = std::variant<Atom, const Quote*>;

// Wraps an Other error in std::unexpected, which converts to any Result type, so every helper can
// return it directly.
std::unexpected<Error> other(std::string_view text) { return std::unexpected(Error::other(text)); }

// Yields the payload when the value is an atom holding a T, and nullptr otherwise; a quoted list
// never matches.
template <class T>
const T* atom_of(const Value& value) {
  const Atom* atom = std::get_if<Atom>(&value);
  return atom == nullptr ? nullptr : std::get_if<T>(&atom->value);
}

// The mutable overload lets operators move payloads out of their own argument vector.
template <class T>
T* atom_of(Value& value) {
  Atom* atom = std::get_if<Atom>(&value);
  return atom == nullptr ? nullptr : std::get_if<T>(&atom->value);
}

// A quoted list is copied into an Expr so it can use the expression debug form.
std::string value_debug_form(const Value& value) {
  if (const Atom* atom = std::get_if<Atom>(&value)) return debug_form(*atom);
  return debug_form(Expr{*std::get<const Quote*>(value)});
}

class Evaluator {
 public:
  Result<Value> eval(const Expr& expr, std::size_t depth) {
    // The root is evaluated at depth 0 and each nested child at depth + 1, so depth 256 is still
    // accepted and 257 is refused.
    if (depth > kMaxNestingDepth) return other("Expression nested deeper than 256 levels");
    struct Visitor {
      Evaluator& self;
      std::size_t depth;
      Result<Value> operator()(const Constant& c) const { return Value{c.value}; }
      // The Value points into `expr`, so it stays valid only while the tree lives; eval_expression
      // keeps the tree alive until to_expr copies the quote out.
      Result<Value> operator()(const Quote& q) const { return Value{&q}; }
      Result<Value> operator()(const If&) const { return other("If op not yet supported"); }
      Result<Value> operator()(const IfElse&) const { return other("IfElse op not yet supported"); }
      Result<Value> operator()(const Application& a) const { return self.application(a, depth); }
    };
    return std::visit(Visitor{*this, depth}, expr.node);
  }

 private:
  Result<Value> application(const Application& a, std::size_t depth) {
    // The head is evaluated first, but all arguments are still evaluated before the head is
    // checked as an operator. An argument error therefore wins over the "Unexpected parse error"
    // of a non-operator head.
    Result<Value> head = eval(*a.head, depth + 1);
    if (!head) return head;
    std::vector<Value> args;
    args.reserve(a.arguments.size());
    for (const Expr& argument : a.arguments) {
      Result<Value> value = eval(argument, depth + 1);
      if (!value) return value;
      args.push_back(std::move(*value));
    }
    const BuiltIn* op = atom_of<BuiltIn>(*head);
    if (op == nullptr) return std::unexpected(Error::parse("Unexpected parse error"));
    // args is passed by non-const reference so helpers can move from it; it is discarded once this
    // call returns.
    Result<Atom> result = apply_operator(*op, args, depth);
    if (!result) return std::unexpected(std::move(result.error()));
    return Value{std::move(*result)};
  }

  Result<Atom> apply_operator(const BuiltIn& op, std::vector<Value>& args, std::size_t depth) {
    switch (op.kind) {
      case OperatorKind::kPlus: return other("Plus op not yet supported");
      case OperatorKind::kMinus: return other("Minus op not yet supported");
      case OperatorKind::kTimes: return other("Times op not yet supported");
      case OperatorKind::kDivide: return other("Divide op not yet supported");
      case OperatorKind::kEqual: return other("Equal op not yet supported");
      case OperatorKind::kNot: return other("Not op not yet supported");
      case OperatorKind::kTransform: return transform(args);
      case OperatorKind::kSed:
        return text_transform(args, "Invalid sed expr",
                              [](std::string t) { return Transform{Sed{std::move(t)}}; });
      case OperatorKind::kJq:
        return text_transform(args, "Invalid jq expr",
                              [](std::string t) { return Transform{Jq{std::move(t)}}; });
      case OperatorKind::kFormat:
        return text_transform(args, "Invalid format expr",
                              [](std::string t) { return Transform{Format{std::move(t)}}; });
      case OperatorKind::kChained: return chain(args);
      case OperatorKind::kMake: return make(op.make_name, args, depth);
      case OperatorKind::kWrite: return write(args);
    }
    // Each enumerator returns above, so this is reached only for a kind value outside the
    // enumeration.
    internal_failure("operator kind out of range");
  }

  Result<Atom> transform(std::vector<Value>& args) {
    if (args.size() != 2) return other("Invalid transform expr");
    const Transform* t = atom_of<Transform>(args[0]);
    const Str* input = atom_of<Str>(args[1]);
    if (t == nullptr || input == nullptr) return other("Expected a transform folled by input");
    // Because budget_ is shared, a later transform in the same evaluation starts with whatever the
    // earlier ones left.
    Result<std::string> out = detail::apply_within(*t, input->text, budget_);
    if (!out) return std::unexpected(std::move(out.error()));
    return Atom{Str{std::move(*out)}};
  }

  template <class Build>
  Result<Atom> text_transform(std::vector<Value>& args, std::string_view count_error, Build build) {
    // Only the arity message differs between sed, jq and format; the type error is common to all
    // three.
    if (args.size() != 1) return other(count_error);
    Str* text = atom_of<Str>(args[0]);
    if (text == nullptr) return other("Not a string");
    return Atom{build(std::move(text->text))};
  }

  // With no arguments this yields an empty chain; steps keep argument order.
  Result<Atom> chain(std::vector<Value>& args) {
    Chained chained;
    chained.steps.reserve(args.size());
    for (Value& arg : args) {
      Transform* step = atom_of<Transform>(arg);
      if (step == nullptr) return other("Not a transform");
      chained.steps.push_back(std::move(*step));
    }
    return Atom{Transform{std::move(chained)}};
  }

  // Example: for (Point :x 1 :y '(2 3)) the args are [:x, 1, :y, quote]; i=0 adds x = Num 1, and
  // i=2 evaluates the quote's items into y = List[2, 3]. The i + 1 < size test drops a trailing
  // odd argument.
  Result<Atom> make(const std::string& name, std::vector<Value>& args, std::size_t depth) {
    if (args.empty()) return other("Invalid make expr");
    StructRepr repr{name, {}};
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
      const Keyword* keyword = atom_of<Keyword>(args[i]);
      // A pair whose first element is not a keyword is dropped whole, value included.
      if (keyword == nullptr) continue;
      Value& value = args[i + 1];
      if (Atom* atom = std::get_if<Atom>(&value)) {
        repr.fields.push_back({keyword->name, std::move(*atom)});
        continue;
      }
      List list;
      // Quoted items are evaluated only here, one level deeper than this application; everywhere
      // else a quote evaluates to itself.
      const Quote& quote = *std::get<const Quote*>(value);
      list.items.reserve(quote.expressions.size());
      for (const Expr& item : quote.expressions) {
        Result<Value> evaluated = eval(item, depth + 1);
        if (!evaluated) return std::unexpected(std::move(evaluated.error()));
        // An item that is itself a quoted list yields a pointer, not an atom, and is refused.
        Atom* atom = std::get_if<Atom>(&*evaluated);
        if (atom == nullptr) {
          return other("Unexpected field " + value_debug_form(*evaluated));
        }
        list.items.push_back(std::move(*atom));
      }
      repr.fields.push_back({keyword->name, Atom{std::move(list)}});
    }
    return Atom{std::move(repr)};
  }

  Result<Atom> write(const std::vector<Value>& args) {
    if (args.size() != 1) return other("Invalid write expr");
    // Formatting is skipped entirely when debug logging is off; the result is Void either way.
    if (log::enabled(log::Level::kDebug)) {
      if (const Num* num = atom_of<Num>(args[0])) {
        log::debug("num> ", decimal::to_string(num->value));
      } else if (const Str* str = atom_of<Str>(args[0])) {
        log::debug("str> ", str->text);
      } else {
        log::debug("debug> ", value_debug_form(args[0]));
      }
    }
    return Atom{Void{}};
  }

  detail::WorkBudget budget_{kTransformWorkLimit};
};

// Copying the quote out of the borrowed tree makes the result independent of the input expression.
Expr to_expr(Value value) {
  if (Atom* atom = std::get_if<Atom>(&value)) return Expr{Constant{std::move(*atom)}};
  return Expr{*std::get<const Quote*>(value)};
}

}  // namespace

Result<Expr> eval_expression(const Expr& expr) {
  // A fresh Evaluator per call gives each evaluation its own full work allowance.
  Evaluator evaluator;
  Result<Value> value = evaluator.eval(expr, 0);
  if (!value) return std::unexpected(std::move(value.error()));
  return to_expr(std::move(*value));
}

Result<Expr> eval_from_str(std::string_view text) {
  Result<Expr> expr = parse_expression(text);
  // A parse error is returned unchanged and nothing is evaluated.
  if (!expr) return expr;
  return eval_expression(*expr);
}

}  // namespace zol::specs

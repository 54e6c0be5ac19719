// Specification texts: parse and evaluate arbitrary bytes.
//
// Properties, beyond never crashing, hanging or leaking:
// - a parse failure is a Parse error;
// - a parsed expression printed back as text parses to the same expression;
// - evaluating the text and evaluating its parsed expression agree;
// - evaluation yields a constant or a quoted list, or an Other, Parse or
//   RegularExpression error;
// - the fields of a structure result convert without surprises: a u64 read
//   is the number's integer part, a recorded amount has at most 6 places.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/log.h"
#include "decimal/arithmetic.h"
#include "decimal/format.h"
#include "decimal/truncate.h"
#include "specs/eval.h"
#include "specs/parse.h"
#include "specs/value_access.h"

namespace {

using namespace zol::specs;

// Prints the failed property to stderr and aborts, so the fuzzer stops on the input that broke it.
void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

// all_events enables every level and drop_event discards each text; kSilentSink pairs them as the
// sink installed for even-sized inputs.
bool all_events(zol::log::Level) noexcept { return true; }
void drop_event(zol::log::Level, std::string_view) noexcept {}
const zol::log::LogSink kSilentSink{&all_events, &drop_event};

// Maps an operator back to the token the parser reads for it; a kMake operator prints its own
// make_name. The abort after the switch is reached only for a kind the switch does not list.
std::string_view token_of(const BuiltIn& op) {
  switch (op.kind) {
    case OperatorKind::kPlus: return "+";
    case OperatorKind::kMinus: return "-";
    case OperatorKind::kTimes: return "*";
    case OperatorKind::kDivide: return "/";
    case OperatorKind::kEqual: return "=";
    case OperatorKind::kNot: return "not";
    case OperatorKind::kTransform: return "transform";
    case OperatorKind::kSed: return "sed";
    case OperatorKind::kJq: return "jq";
    case OperatorKind::kFormat: return "format";
    case OperatorKind::kChained: return "chain";
    case OperatorKind::kMake: return op.make_name;
    case OperatorKind::kWrite: return "write";
  }
  std::abort();
}

// Declared ahead because print and print_all call each other for nested forms.
void print(const Expr& expr, std::string& out);

// Each element is led by a space, so after "(+" the arguments 1 and 2 give "(+ 1 2", and the
// caller closes it.
void print_all(const std::vector<Expr>& exprs, std::string& out) {
  for (const Expr& e : exprs) {
    out += ' ';
    print(e, out);
  }
}

// print writes text that parses back to `expr`; only the forms the parser
// produces occur.
void print(const Expr& expr, std::string& out) {
  // Texts escape only '"' and '\' with a backslash, so a"b prints as "a\"b"; numbers use the
  // decimal formatter and keywords get back their leading ':'.
  if (const Constant* c = std::get_if<Constant>(&expr.node)) {
    const auto& v = c->value.value;
    if (const Num* n = std::get_if<Num>(&v)) {
      out += zol::decimal::to_string(n->value);
    } else if (const Str* s = std::get_if<Str>(&v)) {
      out += '"';
      for (char ch : s->text) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
      }
      out += '"';
    } else if (const Boolean* b = std::get_if<Boolean>(&v)) {
      out += b->value ? "#t" : "#f";
    } else if (const BuiltIn* op = std::get_if<BuiltIn>(&v)) {
      out += token_of(*op);
    } else if (const Keyword* k = std::get_if<Keyword>(&v)) {
      out += ':';
      out += k->name;
    } else {
      require(false, "the parser makes only numbers, texts, booleans, operators and keywords");
    }
  } else if (const Application* a = std::get_if<Application>(&expr.node)) {
    out += '(';
    print(*a->head, out);
    print_all(a->arguments, out);
    out += ')';
  } else if (const If* i = std::get_if<If>(&expr.node)) {
    out += "(if ";
    print(*i->condition, out);
    out += ' ';
    print(*i->then, out);
    out += ')';
  } else if (const IfElse* e = std::get_if<IfElse>(&expr.node)) {
    out += "(if ";
    print(*e->condition, out);
    out += ' ';
    print(*e->then, out);
    out += ' ';
    print(*e->otherwise, out);
    out += ')';
  } else {
    // The last alternative is taken to be a Quote; std::get throws if the node holds anything
    // else.
    out += "'(";
    print_all(std::get<Quote>(expr.node).expressions, out);
    out += ')';
  }
}

// Folds a result into one string, "ok " plus its debug form or "error " plus its message, so two
// results compare by both value and error text.
std::string outcome(const zol::Result<Expr>& r) {
  return r ? "ok " + debug_form(*r) : "error " + r.error().message();
}

// Takes the structure by value because the loop consumes its fields. The count one past the real
// count must fail to match.
void check_fields(StructRepr repr) {
  (void)ensure_match(repr, repr.name, repr.fields.size());
  require(!ensure_match(repr, repr.name, repr.fields.size() + 1).has_value(),
          "a structure has fewer fields than one more than it has");
  // Each pass takes the front field's keyword. A failed take must change nothing, so every field
  // of that name is erased; the structure still shrinks, which ends the loop.
  while (!repr.fields.empty()) {
    const std::string keyword = repr.fields.front().keyword;
    const std::size_t before = repr.fields.size();
    const zol::Result<Atom> taken = try_take(repr, keyword);
    if (!taken) {
      require(repr.fields.size() == before, "a failed take leaves the structure unchanged");
      // Drop every field of that name to move on.
      std::erase_if(repr.fields, [&](const Field& f) { return f.keyword == keyword; });
      continue;
    }
    require(repr.fields.size() == before - 1, "a take removes exactly one field");
    const Atom& value = *taken;
    if (const Num* n = std::get_if<Num>(&value.value)) {
      // A successful u64 read must match the truncated number, e.g. 3.7 reads as 3; a refusal must
      // come from a negative number or a whole part above UINT64_MAX.
      if (const zol::Result<std::uint64_t> whole = to_u64(value)) {
        const zol::decimal::i128 truncated = zol::decimal::truncate_to_int(n->value);
        require(!n->value.negative() && truncated == zol::decimal::i128(*whole),
                "a u64 read is the integer part of a non-negative number");
      } else {
        require(n->value.negative() ||
                    zol::decimal::truncate_to_int(n->value) > zol::decimal::i128(UINT64_MAX),
                "only negative numbers and numbers of 2^64 or more are refused as u64");
      }
      // value() here requires every number to convert to a recorded amount, whose scale must then
      // be 6 or less.
      const zol::decimal::UnscaledI128 amount = to_recorded_amount(value).value();
      require(amount.value().scale() <= 6, "a recorded amount has at most 6 places");
    } else {
      require(!to_u64(value).has_value() && !to_recorded_amount(value).has_value(),
              "only numbers convert to numbers");
    }
    (void)to_underlying_symbol(value);
    (void)to_list(value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Half the inputs run with every event enabled, so the texts of the log
  // events are built too.
  zol::log::install_sink(size % 2 == 0 ? &kSilentSink : nullptr);

  const zol::Result<Expr> parsed = parse_expression(text);
  if (!parsed) {
    require(parsed.error().kind() == zol::ErrorKind::kParse, "a parse failure is a Parse error");
    // On a parse failure, evaluating the text must give the same error message as parsing it.
    require(outcome(eval_from_str(text)) == outcome(parsed),
            "eval_from_str reports the parse error");
    return 0;
  }
  std::string printed;
  // Printing and reparsing must give an expression equal to the first parse.
  print(*parsed, printed);
  const zol::Result<Expr> reparsed = parse_expression(printed);
  require(reparsed.has_value() && *reparsed == *parsed,
          "printing and parsing again is the identity");

  const zol::Result<Expr> value = eval_from_str(text);
  // The text is evaluated both directly and through its parsed expression, and the two outcomes
  // must match as strings.
  require(outcome(value) == outcome(eval_expression(*parsed)),
          "evaluating the text and its expression agree");
  if (!value) {
    const zol::ErrorKind kind = value.error().kind();
    require(kind == zol::ErrorKind::kOther || kind == zol::ErrorKind::kParse ||
                kind == zol::ErrorKind::kRegularExpression,
            "evaluation fails with an Other, Parse or RegularExpression error");
    return 0;
  }
  // Only a structure constant gets its fields checked; any other constant is accepted as it is.
  if (const Constant* c = std::get_if<Constant>(&value->node)) {
    if (const StructRepr* repr = std::get_if<StructRepr>(&c->value.value)) check_fields(*repr);
  } else {
    require(std::holds_alternative<Quote>(value->node), "evaluation yields a constant or a quote");
  }
  return 0;
}

/*
 * Builds debug strings for values of the specs expression language. debug_form(Atom) uses
 * std::visit with a visitor that has one overload per variant alternative. It recurses through
 * debug_form for structures, list items and transforms, so nested values render in full.
 * operator_name reads a table indexed by the enum's underlying value.
 */
#include "specs/atom.h"

#include <array>

#include "base/debug_format.h"
#include "decimal/format.h"

namespace zol::specs {

std::string_view operator_name(OperatorKind kind) {
  // The entries must stay in OperatorKind declaration order, one per enumerator, because the enum
  // value is the index; for example, kSed (7) gives "Sed".
  static constexpr std::array<std::string_view, 13> kNames = {
      "Plus", "Minus", "Times", "Divide", "Equal",   "Not",  "Transform",
      "Sed",  "Jq",    "Format", "Chained", "Make", "Write",
  };
  return kNames[static_cast<std::size_t>(kind)];
}

std::string debug_form(const StructRepr& repr) {
  // The field list is rendered into one string first, because DebugStruct fields take finished
  // text; one field gives `[("tick-size", Num(0.1))]`.
  std::string fields = "[";
  for (std::size_t i = 0; i < repr.fields.size(); ++i) {
    if (i != 0) fields += ", ";
    fields += '(';
    fields += debug_quote(repr.fields[i].keyword);
    fields += ", ";
    // Field values are atoms, so this recurses back into the Atom overload.
    fields += debug_form(repr.fields[i].value);
    fields += ')';
  }
  fields += ']';
  return DebugStruct("StructRepr")
      .field("name", debug_quote(repr.name))
      .field("fields", fields)
      .finish();
}

std::string debug_form(const Atom& atom) {
  struct Visitor {
    std::string operator()(const Num& n) const {
      return "Num(" + decimal::to_string(n.value) + ")";
    }
    std::string operator()(const Str& s) const { return "Str(" + debug_quote(s.text) + ")"; }
    std::string operator()(const Boolean& b) const {
      return "Boolean(" + std::string(debug_bool(b.value)) + ")";
    }
    std::string operator()(const BuiltIn& op) const {
      // Only kMake carries a name in its payload, so it prints that name; every other kind prints
      // its table name, such as `BuiltIn(Plus)`.
      if (op.kind == OperatorKind::kMake) return "BuiltIn(Make(" + debug_quote(op.make_name) + "))";
      return "BuiltIn(" + std::string(operator_name(op.kind)) + ")";
    }
    std::string operator()(const Keyword& k) const {
      return "Keyword(" + debug_quote(k.name) + ")";
    }
    std::string operator()(const StructRepr& s) const { return "Struct(" + debug_form(s) + ")"; }
    std::string operator()(const Void&) const { return "Void"; }
    std::string operator()(const Transform& t) const { return "Transform(" + debug_form(t) + ")"; }
    std::string operator()(const List& list) const {
      std::string out = "List([";
      for (std::size_t i = 0; i < list.items.size(); ++i) {
        if (i != 0) out += ", ";
        out += debug_form(list.items[i]);
      }
      return out + "])";
    }
  };
  // The visit compiles only while Visitor has an overload for each of the nine alternatives.
  return std::visit(Visitor{}, atom.value);
}

}  // namespace zol::specs

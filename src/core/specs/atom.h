// Values of the product-specs expression language.
//
// An expression evaluates to an `Atom`: a number, a text, a boolean, an
// operator, a keyword, a structure value, nothing (`Void`), a text
// transform, or a list of values. A specification text evaluates to a
// structure value such as
//   StructRepr { name: "SingleNamePerpetual", fields: [("tick-size", Num(0.1))] }
// which the product-spec readers take apart with ensure_match and try_take.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"
#include "decimal/value.h"
#include "specs/transform.h"

namespace zol::specs {

// The built-in operators, in declaration order; the comment is the token
// that names each in a text.
enum class OperatorKind : std::uint8_t {
  kPlus,       // "+"
  kMinus,      // "-"
  kTimes,      // "*"
  kDivide,     // "/"
  kEqual,      // "="
  kNot,        // "not"
  kTransform,  // "transform"
  kSed,        // "sed"
  kJq,         // "jq"
  kFormat,     // "format"
  kChained,    // "chain"
  kMake,       // a structure name, e.g. "SingleNamePerpetual"
  kWrite,      // "write"
};

struct BuiltIn {
  OperatorKind kind;
  std::string make_name;  // the structure name for kMake; empty otherwise
  friend bool operator==(const BuiltIn&, const BuiltIn&) = default;
};

struct Num {
  decimal::Decimal value;
  friend bool operator==(const Num& a, const Num& b) {
    return decimal::same_representation(a.value, b.value);
  }
};

struct Str {
  std::string text;
  friend bool operator==(const Str&, const Str&) = default;
};

struct Boolean {
  bool value;
  friend bool operator==(const Boolean&, const Boolean&) = default;
};

struct Keyword {
  std::string name;  // without the leading ":"
  friend bool operator==(const Keyword&, const Keyword&) = default;
};

struct Void {
  friend bool operator==(const Void&, const Void&) = default;
};

struct Field;

// StructRepr is a structure value: a name and its fields in text order.
// Repeated keywords are all kept.
struct StructRepr {
  std::string name;
  std::vector<Field> fields;
  friend bool operator==(const StructRepr&, const StructRepr&) = default;
};

struct Atom;

struct List {
  std::vector<Atom> items;
  friend bool operator==(const List&, const List&) = default;
};

struct Atom {
  std::variant<Num, Str, Boolean, BuiltIn, Keyword, StructRepr, Void, Transform, List> value;
  friend bool operator==(const Atom&, const Atom&) = default;
};

struct Field {
  std::string keyword;  // without the leading ":"
  Atom value;
  friend bool operator==(const Field&, const Field&) = default;
};

// debug_form returns the value's debug form: `Num(0.1)`, `Str("ETH")`,
// `Boolean(true)`, `BuiltIn(Plus)` (`BuiltIn(Make("Name"))` for kMake),
// `Keyword("tick-size")`, `Struct(` + the structure's debug form + `)`,
// `Void`, `Transform(` + the transform's debug form + `)`, `List([a, b])`.
std::string debug_form(const Atom& atom);

// debug_form returns `StructRepr { name: "N", fields: [("k", Num(1)), ...] }`.
std::string debug_form(const StructRepr& repr);

// operator_name returns "Plus", "Minus", ..., "Write" ("Make" for kMake).
std::string_view operator_name(OperatorKind kind);

}  // namespace zol::specs

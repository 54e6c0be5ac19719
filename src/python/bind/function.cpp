/*
 * Builds the docstring texts of bound callables: an untyped text signature ending "--" and a blank
 * line, as inspect reads, then an optional typed signature and the doc; a typed property line; and
 * a once-read switch for typed lines.
 */
#include "bind/function.h"

#include <cstdlib>

namespace zol::py {

std::string text_signature_doc(std::string_view name, Receiver receiver,
                               std::span<const std::string_view> params, std::size_t required,
                               const char* doc, std::string_view typed) {
  std::string out(name);
  out += '(';
  bool first = true;
  // separate puts ", " before every entry but the first, whether the receiver or a parameter opens
  // the list.
  const auto separate = [&] {
    if (!first) out += ", ";
    first = false;
  };
  if (receiver == Receiver::kSelf) { separate(); out += "$self"; }
  if (receiver == Receiver::kClass) { separate(); out += "$cls"; }
  for (std::size_t i = 0; i < params.size(); ++i) {
    separate();
    out += params[i];
    // Parameters from index required on show "=None"; with params a, b and required 1 this gives
    // "name($self, a, b=None)".
    if (i >= required) out += "=None";
  }
  out += ")\n--\n\n";
  if (!typed.empty()) {
    out += typed;
    if (doc != nullptr) out += "\n\n";
  }
  if (doc != nullptr) out += doc;
  return out;
}

bool typed_signatures_enabled() {
  // The function-local static reads the environment on the first call only; later changes are not
  // seen.
  static const bool enabled = std::getenv("ZOL_PYTHON_TYPED_SIGNATURES") != nullptr;
  return enabled;
}

std::string typed_signature(std::string_view name, std::span<const std::string_view> params,
                            std::span<const std::string> annotations, std::size_t required,
                            std::string_view result) {
  std::string out(name);
  out += '(';
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i != 0) out += ", ";
    out += params[i];
    out += ": ";
    // annotations is indexed in step with params, so it needs an entry per parameter.
    out += annotations[i];
    if (i >= required) out += " = None";
  }
  out += ") -> ";
  out += result;
  return out;
}

std::string typed_property_doc(std::string_view name, std::string_view annotation,
                               std::string_view set_annotation, const char* doc) {
  std::string out(name);
  out += ": ";
  out += annotation;
  if (!set_annotation.empty()) {
    out += "  # set: ";
    out += set_annotation;
  }
  if (doc != nullptr) {
    out += "\n\n";
    out += doc;
  }
  return out;
}

namespace detail {

void raise_cannot_delete() { raise(PyExc_AttributeError, "can't delete attribute"); }

}  // namespace detail
}  // namespace zol::py

#include "bind/function.h"

namespace zol::py {

std::string text_signature_doc(std::string_view name, Receiver receiver,
                               std::span<const std::string_view> params, std::size_t required,
                               const char* doc) {
  std::string out(name);
  out += '(';
  bool first = true;
  const auto separate = [&] {
    if (!first) out += ", ";
    first = false;
  };
  if (receiver == Receiver::kSelf) { separate(); out += "$self"; }
  if (receiver == Receiver::kClass) { separate(); out += "$cls"; }
  for (std::size_t i = 0; i < params.size(); ++i) {
    separate();
    out += params[i];
    if (i >= required) out += "=None";
  }
  out += ")\n--\n\n";
  if (doc != nullptr) out += doc;
  return out;
}

namespace detail {

void raise_cannot_delete() { raise(PyExc_AttributeError, "can't delete attribute"); }

}  // namespace detail
}  // namespace zol::py

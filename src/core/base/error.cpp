#include "base/error.h"

#include <array>

#include "base/debug_format.h"

namespace zol {
namespace {

constexpr std::array<std::string_view, 10> kKindPrefixes = {
    "Error with crypto tooling: ",
    "",  // kEnvVar: built by its factories
    "",  // kEthereumAbi: the codec's own message
    "",  // kOther
    "Error parsing string into struct: ",
    "Conversion error: ",
    "",  // kRegularExpression: the engine's own message
    "Serialization or deserialization failed: ",
    "Error with Sparse Merkle Tree tooling: ",
    "",  // kTryFromInt: fixed text below
};

}  // namespace

Error::Error(ErrorKind kind, std::string_view detail) : kind_(kind) {
  if (kind == ErrorKind::kTryFromInt) {
    message_ = "out of range integral type conversion attempted";
    return;
  }
  const std::string_view prefix = kKindPrefixes[static_cast<std::size_t>(kind)];
  message_.reserve(prefix.size() + detail.size());
  message_.append(prefix).append(detail);
}

Error Error::env_var_not_found() {
  return Error(ErrorKind::kEnvVar, "environment variable not found", Verbatim{});
}

Error Error::env_var_not_unicode(std::string_view raw) {
  return Error(ErrorKind::kEnvVar,
               "environment variable was not valid unicode: " + debug_quote(raw),
               Verbatim{});
}

std::string_view truncate_for_message(std::string_view text) {
  if (text.size() <= kMaxQuotedInput) return text;
  std::size_t end = kMaxQuotedInput;
  // Step back over continuation bytes so the cut lands on a character start.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace zol

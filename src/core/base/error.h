// The single error record of the core library.
//
// Every fallible core operation returns `Result<T>`: either its value or an
// `Error` whose message is the exact text that reaches the Python caller as
// `ZolCommonError`. The fixed prefix of each kind is written once, in
// error.cpp; operations only supply the variable detail.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace zol {

enum class ErrorKind : std::uint8_t {
  kCrypto,             // "Error with crypto tooling: " + detail
  kEnvVar,             // environment variable lookup failure (see factories)
  kEthereumAbi,        // the ABI codec's own message
  kOther,              // the detail alone
  kParse,              // "Error parsing string into struct: " + detail
  kConversion,         // "Conversion error: " + detail
  kRegularExpression,  // the pattern engine's own message
  kSerialization,      // "Serialization or deserialization failed: " + detail
  kSparseMerkleTree,   // "Error with Sparse Merkle Tree tooling: " + detail
  kTryFromInt,         // fixed "out of range integral type conversion attempted"
};

class Error {
 public:
  // Error(kind, detail) builds the message from the kind's fixed prefix and
  // `detail`. For kTryFromInt the detail is ignored.
  Error(ErrorKind kind, std::string_view detail);

  static Error other(std::string_view text) { return Error(ErrorKind::kOther, text); }
  static Error parse(std::string_view text) { return Error(ErrorKind::kParse, text); }
  static Error conversion(std::string_view text) { return Error(ErrorKind::kConversion, text); }
  static Error try_from_int() { return Error(ErrorKind::kTryFromInt, {}); }
  // The variable is not set at all.
  static Error env_var_not_found();
  // The variable is set but its value is not valid UTF-8; `raw` is that value.
  static Error env_var_not_unicode(std::string_view raw);

  ErrorKind kind() const { return kind_; }
  const std::string& message() const { return message_; }

  friend bool operator==(const Error&, const Error&) = default;

 private:
  struct Verbatim {};
  Error(ErrorKind kind, std::string message, Verbatim)
      : kind_(kind), message_(std::move(message)) {}

  ErrorKind kind_;
  std::string message_;
};

// Result<T> is the return type of every fallible core function; callers must
// look at it, so functions returning it are declared [[nodiscard]].
template <class T>
using Result = std::expected<T, Error>;

// Longest piece of untrusted text copied into a text of our own wording, in
// bytes.
inline constexpr std::size_t kMaxQuotedInput = 200;

// Returns at most kMaxQuotedInput bytes of `text`, never splitting a UTF-8
// sequence. Only for texts whose wording is ours: diagnostic events, the
// dict reader's mismatch descriptions and the deployment reader's. A message
// with a fixed text and the caller's input appended (an unknown order side,
// a specification text that is no structure) carries the whole input.
std::string_view truncate_for_message(std::string_view text);

}  // namespace zol

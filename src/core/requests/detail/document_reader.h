// Reading a dictionary form back, member by member, saying where it fails.
//
// A failure is an `Other` error whose text starts with the path of the
// offending member, from the document's top ("c.amount: expected str, got
// int", "c.actions[2].t: unknown tag 'foo'"); the top itself is "document".
// Value kinds are named as the Python objects the forms are made of (dict,
// list, str, int, float, bool, None).
//
// Reading is strict: an object holds exactly its known members, and each
// member has the one kind its writer gives it. Texts are bounded before
// they are parsed, so no member costs more than kMaxMemberText bytes of
// work; lists map one element to one value, so nothing read is larger than
// the document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"

namespace zol::requests::detail {

using Json = nlohmann::ordered_json;

// Longest text member read, in bytes; every text a request holds (hex
// values, decimal texts, symbols, names) is far shorter.
inline constexpr std::size_t kMaxMemberText = 1024;

// A member's place in the document: a chain of parents that lives on the
// reader's stack and is written out only when reading fails.
class Path {
 public:
  static Path top() { return Path(nullptr, {}, kMember); }
  Path member(std::string_view name) const { return Path(this, name, kMember); }
  Path element(std::size_t index) const { return Path(this, {}, index); }

  // "c.actions[2].t"; "document" for the top; a member named "" shows as
  // "\"\"".
  std::string text() const;

 private:
  static constexpr std::size_t kMember = static_cast<std::size_t>(-1);

  Path(const Path* parent, std::string_view name, std::size_t index)
      : parent_(parent), name_(name), index_(index) {}
  void append_to(std::string& out) const;

  const Path* parent_;
  std::string_view name_;
  std::size_t index_;  // kMember for a member, else a list element's index
};

// fault returns the error "<path>: <what>".
[[nodiscard]] Error fault(const Path& at, std::string_view what);

// quoted returns `text` between single quotes, whole.
std::string quoted(std::string_view text);

// kind_name returns the Python kind of `value`: "dict", "list", "str",
// "int", "float", "bool" or "None".
std::string_view kind_name(const Json& value);

// Readers of one member's value. Faults: "expected <kind>, got <kind>";
// for texts also "text of N bytes is longer than 1024"; for integers
// "<value> is out of range for <width>".
[[nodiscard]] Result<std::string_view> read_text(const Json& value, const Path& at);
[[nodiscard]] Result<std::uint64_t> read_u64(const Json& value, const Path& at);
[[nodiscard]] Result<std::int64_t> read_i64(const Json& value, const Path& at);
[[nodiscard]] Result<bool> read_bool(const Json& value, const Path& at);
[[nodiscard]] Result<const Json::array_t*> read_list(const Json& value, const Path& at);

// read_parsed reads a text member and parses it with `parse` (a function
// from std::string_view to Result<T>); a parse failure is "<path>: " + the
// parser's message.
template <class T, class Parse>
[[nodiscard]] Result<T> read_parsed(const Json& value, const Path& at, Parse parse) {
  const Result<std::string_view> text = read_text(value, at);
  if (!text) return std::unexpected(text.error());
  Result<T> parsed = parse(*text);
  if (!parsed) return std::unexpected(fault(at, parsed.error().message()));
  return parsed;
}

// Members reads the members of one dict in turn and keeps the first fault:
// "expected dict, got <kind>" for the dict itself, "<path>.<name>: missing"
// for a member read that is absent, a reader's fault, and at the end
// "<path>.<key>: unknown member" for the first member no read asked for.
//
//   Members c(content, path);
//   c.read("amount", out.amount, read_amount);
//   if (Result<void> done = c.finish(); !done) ...
class Members {
 public:
  Members(const Json& value, const Path& at);

  // read stores into `target` the value `reader(member, path)` gives.
  template <class T, class Reader>
  Members& read(std::string_view name, T& target, Reader reader) {
    const Json* member = find(name);
    if (member == nullptr) return *this;
    auto value = reader(*member, at_.member(name));
    if (value) target = std::move(*value);
    else fault_ = std::move(value.error());
    return *this;
  }

  [[nodiscard]] Result<void> finish() const;

 private:
  // find returns the member to read, or nullptr after a fault (recording
  // "missing" when it is absent).
  const Json* find(std::string_view name);

  const Json& value_;
  Path at_;
  std::vector<std::string_view> read_;
  std::optional<Error> fault_;
};

// with_path prefixes the message of a nested reader's error with `at`.
[[nodiscard]] Error with_path(const Path& at, const Error& error);

}  // namespace zol::requests::detail

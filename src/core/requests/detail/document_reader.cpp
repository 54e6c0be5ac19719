/*
 * Reads a JSON document in its Python dictionary form and reports each failure with the path of
 * the member where it happened. Path objects chain to their parents on the caller's stack, so the
 * path text is built only when an error is made. Members checks one object: each read looks up a
 * member and hands it to a reader, the first fault stops later reads, and finish reports that
 * fault or the first unread member. The read_* functions check one value's kind and range and
 * return a typed value or a fault.
 */
#include "requests/detail/document_reader.h"

#include <algorithm>
#include <limits>

namespace zol::requests::detail {

void Path::append_to(std::string& out) const {
  // The top contributes no text of its own.
  if (parent_ == nullptr) return;
  // The parent is written first, so the path reads from the top down.
  parent_->append_to(out);
  if (index_ != kMember) {
    out += '[';
    out += std::to_string(index_);
    out += ']';
    return;
  }
  // A name directly under the top gets no dot, but one after an element does: "actions[2].t".
  if (!out.empty()) out += '.';
  if (name_.empty()) out += "\"\"";
  else out += name_;
}

std::string Path::text() const {
  std::string out;
  append_to(out);
  // An empty path means the top itself.
  return out.empty() ? std::string("document") : out;
}

Error fault(const Path& at, std::string_view what) {
  std::string message = at.text();
  message += ": ";
  message += what;
  return Error::other(message);
}

// Keeps the nested error's message and puts this reader's path in front.
Error with_path(const Path& at, const Error& error) { return fault(at, error.message()); }

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  out += text;
  out += '\'';
  return out;
}

std::string_view kind_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: return "dict";
    case Json::value_t::array: return "list";
    case Json::value_t::string: return "str";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "int";
    case Json::value_t::number_float: return "float";
    case Json::value_t::boolean: return "bool";
    case Json::value_t::null: return "None";
    case Json::value_t::binary:
    case Json::value_t::discarded: break;
  }
  // Reached for binary and discarded values.
  return "bytes";
}

namespace {

Error wrong_kind(const Json& value, const Path& at, std::string_view expected) {
  std::string what = "expected ";
  what += expected;
  what += ", got ";
  what += kind_name(value);
  return fault(at, what);
}

template <class Integer>
Error out_of_range(const Integer& value, const Path& at, std::string_view width) {
  return fault(at, std::to_string(value) + " is out of range for " + std::string(width));
}

}  // namespace

Members::Members(const Json& value, const Path& at) : value_(value), at_(at) {
  // Recording the fault now turns every later read into a no-op, and finish reports it.
  if (!value.is_object()) fault_ = wrong_kind(value, at, "dict");
}

const Json* Members::find(std::string_view name) {
  if (fault_) return nullptr;
  const auto member = value_.find(name);
  if (member == value_.end()) {
    fault_ = fault(at_.member(name), "missing");
    return nullptr;
  }
  // The name is kept as a view, so the names passed to read must outlive this Members.
  read_.push_back(name);
  return &*member;
}

Result<void> Members::finish() const {
  if (fault_) return std::unexpected(*fault_);
  // Compares counts before searching the keys one by one.
  if (read_.size() == value_.size()) return {};
  // ordered_json keeps the document's order, so the first unread member in that order is reported.
  for (const auto& [key, member] : value_.items()) {
    if (std::ranges::find(read_, key) == read_.end())
      return std::unexpected(fault(at_.member(key), "unknown member"));
  }
  return {};
}

Result<std::string_view> read_text(const Json& value, const Path& at) {
  if (!value.is_string()) return std::unexpected(wrong_kind(value, at, "str"));
  // The returned view points into the Json value and is valid only while that value lives.
  const std::string& text = value.get_ref<const std::string&>();
  if (text.size() > kMaxMemberText) {
    return std::unexpected(fault(at, "text of " + std::to_string(text.size()) +
                                         " bytes is longer than " +
                                         std::to_string(kMaxMemberText)));
  }
  return std::string_view(text);
}

Result<std::uint64_t> read_u64(const Json& value, const Path& at) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    const std::int64_t v = value.get<std::int64_t>();
    // A negative signed value is a range fault, not a kind fault.
    if (v < 0) return std::unexpected(out_of_range(v, at, "an unsigned 64-bit int"));
    return static_cast<std::uint64_t>(v);
  }
  return std::unexpected(wrong_kind(value, at, "int"));
}

Result<std::int64_t> read_i64(const Json& value, const Path& at) {
  if (value.is_number_unsigned()) {
    const std::uint64_t v = value.get<std::uint64_t>();
    // Unsigned values above INT64_MAX, such as 2^63, do not fit.
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::unexpected(out_of_range(v, at, "a signed 64-bit int"));
    return static_cast<std::int64_t>(v);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::unexpected(wrong_kind(value, at, "int"));
}

Result<bool> read_bool(const Json& value, const Path& at) {
  if (!value.is_boolean()) return std::unexpected(wrong_kind(value, at, "bool"));
  return value.get<bool>();
}

Result<const Json::array_t*> read_list(const Json& value, const Path& at) {
  if (!value.is_array()) return std::unexpected(wrong_kind(value, at, "list"));
  // The pointer refers into `value`, which must outlive it.
  return &value.get_ref<const Json::array_t&>();
}

}  // namespace zol::requests::detail

#include "specs/detail/json_path.h"

#include <nlohmann/json.hpp>

#include "base/utf8.h"
#include "specs/limits.h"

namespace zol::specs::detail {
namespace {

using Json = nlohmann::json;

// DepthCheck accepts every value and stops the parse when containers nest
// deeper than kMaxNestingDepth, which makes the input one the transform does
// not accept. The parser keeps its own container stack, so stopping early is
// what bounds memory and time on hostile nesting.
class DepthCheck final : public nlohmann::json_sax<Json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t) override { return enter(); }
  bool end_array() override { return leave(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool enter() {
    if (depth_ == kMaxNestingDepth) return false;
    ++depth_;
    return true;
  }
  bool leave() {
    --depth_;
    return true;
  }

  std::size_t depth_ = 0;
};

constexpr bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// RawJson walks text that check_json accepted; it never meets malformed
// input, so it does no error handling of its own.
class RawJson {
 public:
  explicit RawJson(std::string_view text) : s_(text) {}

  std::size_t skip_space(std::size_t i) const {
    while (i < s_.size() && is_json_space(s_[i])) ++i;
    return i;
  }

  // string_end returns the index after the string that starts at s_[i] ('"').
  std::size_t string_end(std::size_t i) const {
    for (++i; s_[i] != '"'; ++i) {
      if (s_[i] == '\\') ++i;
    }
    return i + 1;
  }

  // value_end returns the index after the value that starts at s_[i].
  std::size_t value_end(std::size_t i) const {
    const char c = s_[i];
    if (c == '"') return string_end(i);
    if (c != '{' && c != '[') {
      while (i < s_.size() && !is_json_space(s_[i]) && s_[i] != ',' && s_[i] != ']' &&
             s_[i] != '}')
        ++i;
      return i;
    }
    std::size_t depth = 0;
    for (;; ++i) {
      switch (s_[i]) {
        case '"': i = string_end(i) - 1; break;
        case '{':
        case '[': ++depth; break;
        case '}':
        case ']':
          if (--depth == 0) return i + 1;
          break;
        default: break;
      }
    }
  }

  // for_each_member calls f(raw key without quotes, value start, value end)
  // for the members of the object at s_[i] until f returns true.
  template <class F>
  void for_each_member(std::size_t i, F&& f) const {
    i = skip_space(i + 1);
    if (s_[i] == '}') return;
    for (;;) {
      const std::size_t key_end = string_end(i);
      const std::string_view key = s_.substr(i + 1, key_end - i - 2);
      const std::size_t value = skip_space(skip_space(key_end) + 1);
      const std::size_t end = value_end(value);
      if (f(key, value, end)) return;
      i = skip_space(end);
      if (s_[i] == '}') return;
      i = skip_space(i + 1);
    }
  }

  // for_each_element calls f(value start, value end) for the elements of the
  // array at s_[i] until f returns true.
  template <class F>
  void for_each_element(std::size_t i, F&& f) const {
    i = skip_space(i + 1);
    if (s_[i] == ']') return;
    for (;;) {
      const std::size_t end = value_end(i);
      if (f(i, end)) return;
      i = skip_space(end);
      if (s_[i] == ']') return;
      i = skip_space(i + 1);
    }
  }

  char at(std::size_t i) const { return s_[i]; }
  std::string_view slice(std::size_t begin, std::size_t end) const {
    return s_.substr(begin, end - begin);
  }

 private:
  std::string_view s_;
};

unsigned hex4(std::string_view s, std::size_t i) {
  unsigned v = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const char c = s[i + k];
    v = v * 16 + unsigned(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return v;
}

// unescape returns the text of a checked JSON string body (no quotes).
std::string unescape(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      out += raw[i];
      continue;
    }
    const char e = raw[++i];
    switch (e) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        char32_t code = hex4(raw, i + 1);
        i += 4;
        // The check let only well-formed surrogate pairs through.
        if (code >= 0xD800 && code <= 0xDBFF) {
          code = 0x10000 + ((code - 0xD800) << 10) + (hex4(raw, i + 3) - 0xDC00);
          i += 6;
        }
        append_utf8(out, code);
        break;
      }
      default: out += e; break;  // '"', '\\', '/'
    }
  }
  return out;
}

bool is_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// member_matches tests a raw member name against a path component.
std::optional<bool> member_matches(const PathComponent& component, std::string_view raw_key,
                                   WorkBudget& budget) {
  const bool escaped = raw_key.find('\\') != std::string_view::npos;
  const std::string unescaped = escaped ? unescape(raw_key) : std::string();
  const std::string_view key = escaped ? std::string_view(unescaped) : raw_key;
  if (!component.has_wildcard) return key == component.text;
  return wildcard_match(component.tokens, key, budget);
}

struct Selection {
  std::size_t begin = 0;
  std::size_t end = 0;
};

}  // namespace

std::expected<void, Error> check_json(std::string_view input) {
  DepthCheck check;
  bool ok = false;
  try {
    ok = Json::sax_parse(input, &check);
  } catch (const Json::exception&) {
    ok = false;  // the parser reported malformed input by throwing
  }
  if (ok) return {};
  return std::unexpected(Error::other("Expected JSON input, got " + std::string(input)));
}

std::optional<std::vector<PathComponent>> parse_path(std::string_view path) {
  std::vector<PathComponent> components;
  if (path.empty()) return std::nullopt;
  PathComponent current;
  bool hash = false;  // an unescaped "#" in the current component
  const auto finish = [&]() -> bool {
    if (current.tokens.empty()) return false;
    if (hash) {
      if (current.tokens.size() != 1) return false;
      current.is_count = true;
    }
    if (!components.empty() && components.back().is_count) return false;
    components.push_back(std::move(current));
    current = PathComponent{};
    hash = false;
    return true;
  };
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (current.tokens.empty() && (c == '@' || c == '[' || c == '{' || c == '!'))
      return std::nullopt;
    switch (c) {
      case '\\':
        if (++i == path.size()) return std::nullopt;
        current.text += path[i];
        current.tokens.push_back({PathToken::Kind::kByte, path[i]});
        break;
      case '.':
        if (!finish()) return std::nullopt;
        break;
      case '|': return std::nullopt;
      case '*':
      case '?':
        current.text += c;
        current.tokens.push_back(
            {c == '*' ? PathToken::Kind::kAnyRun : PathToken::Kind::kAnyChar, c});
        current.has_wildcard = true;
        break;
      case '#':
        hash = true;
        current.text += c;
        current.tokens.push_back({PathToken::Kind::kByte, c});
        break;
      default:
        current.text += c;
        current.tokens.push_back({PathToken::Kind::kByte, c});
        break;
    }
  }
  if (!finish()) return std::nullopt;
  return components;
}

std::optional<bool> wildcard_match(const std::vector<PathToken>& tokens, std::string_view name,
                                   WorkBudget& budget) {
  const auto char_length = [&](std::size_t at) {
    return std::max<std::size_t>(1, utf8_sequence_length(name, at));
  };
  // Greedy matching that backtracks only to the last "*": each step either
  // advances the name or restarts after the last "*" one character later,
  // so the steps are at most (name length + 1) * (tokens + 1).
  std::size_t t = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (!budget.charge(1)) return std::nullopt;
    if (t < tokens.size() && tokens[t].kind == PathToken::Kind::kAnyChar) {
      ++t;
      n += char_length(n);
    } else if (t < tokens.size() && tokens[t].kind == PathToken::Kind::kByte &&
               tokens[t].byte == name[n]) {
      ++t;
      ++n;
    } else if (t < tokens.size() && tokens[t].kind == PathToken::Kind::kAnyRun) {
      star = t++;
      resume = n;
    } else if (star != std::string_view::npos) {
      t = star + 1;
      resume += char_length(resume);
      n = resume;
    } else {
      return false;
    }
  }
  while (t < tokens.size() && tokens[t].kind == PathToken::Kind::kAnyRun) ++t;
  return t == tokens.size();
}

Result<std::string> apply_jq(std::string_view path, std::string_view input, WorkBudget& budget) {
  if (!budget.charge(input.size() + path.size())) return std::unexpected(exhausted_error());
  if (auto checked = check_json(input); !checked) return std::unexpected(checked.error());
  const std::optional<std::vector<PathComponent>> components = parse_path(path);
  if (!components) return std::string();

  // A byte order mark is allowed before the value; the parse skipped it too.
  std::size_t start = input.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  const RawJson json(input);
  start = json.skip_space(start);
  Selection current{start, json.value_end(start)};
  for (const PathComponent& component : *components) {
    const char kind = json.at(current.begin);
    // Scanning a container reads at most all of it.
    if (!budget.charge(current.end - current.begin)) return std::unexpected(exhausted_error());
    std::optional<Selection> next;
    bool exhausted = false;
    if (kind == '{' && !component.is_count) {
      json.for_each_member(current.begin, [&](std::string_view key, std::size_t b, std::size_t e) {
        const std::optional<bool> matches = member_matches(component, key, budget);
        if (!matches) exhausted = true;
        if (matches.value_or(false)) next = Selection{b, e};
        return !matches || *matches;
      });
    } else if (kind == '[' && component.is_count) {
      std::size_t count = 0;
      json.for_each_element(current.begin, [&](std::size_t, std::size_t) {
        ++count;
        return false;
      });
      return std::to_string(count);
    } else if (kind == '[' && is_digits(component.text) && !component.has_wildcard) {
      std::size_t index = 0;
      bool in_range = true;
      for (char c : component.text) {
        if (index > (SIZE_MAX - 9) / 10) in_range = false;
        index = index * 10 + std::size_t(c - '0');
      }
      if (in_range) {
        json.for_each_element(current.begin, [&](std::size_t b, std::size_t e) {
          if (index-- == 0) next = Selection{b, e};
          return next.has_value();
        });
      }
    }
    if (exhausted) return std::unexpected(exhausted_error());
    if (!next) return std::string();
    current = *next;
  }
  const std::string_view raw = json.slice(current.begin, current.end);
  if (!budget.charge(raw.size())) return std::unexpected(exhausted_error());
  if (raw.front() == '"') return unescape(raw.substr(1, raw.size() - 2));
  return std::string(raw);
}

}  // namespace zol::specs::detail

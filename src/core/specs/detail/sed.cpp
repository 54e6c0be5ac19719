#include "specs/detail/sed.h"

#include <re2/re2.h>

#include <algorithm>

#include "base/debug_format.h"
#include "base/log.h"
#include "base/utf8.h"

namespace zol::specs::detail {
namespace {

// Work units charged for compiling one pattern, besides its length.
constexpr std::uint64_t kCompileUnits = 1024;

// decode_at returns the code point of the well-formed sequence of `len`
// bytes at text[i].
char32_t decode_at(std::string_view text, std::size_t i, std::size_t len) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  switch (len) {
    case 1: return byte(0);
    case 2: return char32_t(byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
      return char32_t(byte(0) & 0x0F) << 12 | char32_t(byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
      return char32_t(byte(0) & 0x07) << 18 | char32_t(byte(1) & 0x3F) << 12 |
             char32_t(byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
  }
}

// Unicode White_Space: the trimming of script pieces treats every space
// character alike, whatever script wrote it.
constexpr bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    const std::size_t len = utf8_sequence_length(text, 0);
    if (len == 0 || !is_white_space(decode_at(text, 0, len))) break;
    text.remove_prefix(len);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
      --start;
    const std::size_t len = utf8_sequence_length(text, start);
    if (len != text.size() - start || !is_white_space(decode_at(text, start, len))) break;
    text.remove_suffix(len);
  }
  return text;
}

std::vector<std::string_view> split(std::string_view text, std::string_view delimiter) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(delimiter, start);
    if (at == std::string_view::npos) break;
    parts.push_back(text.substr(start, at - start));
    start = at + delimiter.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::string quoted_list(const std::vector<std::string_view>& parts) {
  std::string out = "[";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) out += ", ";
    out += debug_quote(truncate_for_message(parts[i]));
  }
  out += ']';
  return out;
}

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool all_digits(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// resolve_group returns the index a reference names: a decimal number below
// `group_count`, or a name of `named`; anything else is kMissingGroup.
int resolve_group(std::string_view name, int group_count, const std::map<std::string, int>& named) {
  if (all_digits(name)) {
    long long number = 0;
    for (char c : name) {
      number = number * 10 + (c - '0');
      if (number >= group_count) return kMissingGroup;
    }
    return int(number);
  }
  const auto it = named.find(std::string(name));
  return it == named.end() ? kMissingGroup : it->second;
}

}  // namespace

int groups_to_extract(const std::vector<ReplacementPiece>& pieces) {
  int highest = 0;
  for (const ReplacementPiece& piece : pieces) highest = std::max(highest, piece.group);
  return highest + 1;
}

Error exhausted_error() { return Error::other("Transform work limit exceeded"); }

std::vector<SedCommand> sed_commands(std::string_view script) {
  std::vector<SedCommand> commands;
  for (std::string_view piece : split(script, ";")) {
    piece = trim_white_space(piece);
    if (piece.size() <= 4 || piece[0] != 's') continue;
    // The delimiter is the second character, which may take several bytes.
    const std::size_t len = std::max<std::size_t>(1, utf8_sequence_length(piece, 1));
    const std::vector<std::string_view> parts = split(piece.substr(1 + len), piece.substr(1, len));
    if (parts.size() < 2) continue;
    if (log::enabled(log::Level::kDebug)) log::debug("Found sed pattern ", quoted_list(parts));
    commands.push_back({parts[0], parts[1]});
  }
  return commands;
}

std::vector<ReplacementPiece> parse_replacement(std::string_view replacement, int group_count,
                                                const std::map<std::string, int>& named) {
  std::vector<ReplacementPiece> pieces;
  std::string literal;
  const auto reference = [&](std::string_view name) {
    if (!literal.empty()) pieces.push_back({std::move(literal), kNoGroup});
    literal.clear();
    pieces.push_back({{}, resolve_group(name, group_count, named)});
  };
  std::size_t i = 0;
  while (i < replacement.size()) {
    if (replacement[i] != '$' || i + 1 == replacement.size()) {
      literal += replacement[i++];
      continue;
    }
    if (replacement[i + 1] == '$') {
      literal += '$';
      i += 2;
      continue;
    }
    if (replacement[i + 1] == '{') {
      const std::size_t close = replacement.find('}', i + 2);
      if (close != std::string_view::npos && close > i + 2 &&
          std::all_of(replacement.begin() + std::ptrdiff_t(i + 2),
                      replacement.begin() + std::ptrdiff_t(close), is_name_char)) {
        reference(replacement.substr(i + 2, close - i - 2));
        i = close + 1;
        continue;
      }
    } else {
      std::size_t end = i + 1;
      while (end < replacement.size() && is_name_char(replacement[end])) ++end;
      if (end > i + 1) {
        reference(replacement.substr(i + 1, end - i - 1));
        i = end;
        continue;
      }
    }
    // A "$" that starts no reference stands for itself.
    literal += '$';
    ++i;
  }
  if (!literal.empty()) pieces.push_back({std::move(literal), kNoGroup});
  return pieces;
}

Result<std::string> apply_sed(std::string_view script, std::string_view input,
                              WorkBudget& budget) {
  // The script's own bytes are charged once: splitting reads them.
  if (!budget.charge(script.size())) return std::unexpected(exhausted_error());
  std::string text(input);
  for (const SedCommand& command : sed_commands(script)) {
    // Compiling costs far more than scanning a byte, even for a tiny pattern;
    // the fixed charge bounds the number of compilations per evaluation.
    if (!budget.charge(kCompileUnits + command.pattern.size())) {
      return std::unexpected(exhausted_error());
    }
    RE2::Options options;
    options.set_log_errors(false);  // the error is returned, not printed
    const RE2 re(re2::StringPiece(command.pattern.data(), command.pattern.size()), options);
    if (!re.ok()) return std::unexpected(Error(ErrorKind::kRegularExpression, re.error()));
    const std::vector<ReplacementPiece> pieces = parse_replacement(
        command.replacement, re.NumberOfCapturingGroups() + 1, re.NamedCapturingGroups());
    // Every group extracted is carried by each of the engine's threads, so
    // only group 0 and the groups up to the highest one inserted are asked
    // for: a pattern with thousands of groups and a replacement without
    // references costs what a plain match costs.
    const int wanted = groups_to_extract(pieces);
    // RE2 runs in time linear in the text for a fixed program, but a large
    // program can cost up to its size per byte when the DFA gives way to the
    // NFA, and that again for each group extracted; charge that bound.
    const std::uint64_t per_byte =
        std::uint64_t(std::max(1, re.ProgramSize())) * std::uint64_t(wanted);
    if (!budget.charge_product(text.size() + 1, per_byte)) {
      return std::unexpected(exhausted_error());
    }
    std::vector<re2::StringPiece> match(static_cast<std::size_t>(wanted));
    if (!re.Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), RE2::UNANCHORED,
                  match.data(), wanted))
      continue;
    const auto group_text = [&](int group) {
      const re2::StringPiece& g = match[static_cast<std::size_t>(group)];
      return g.data() == nullptr ? std::string_view{} : std::string_view(g.data(), g.size());
    };
    const std::size_t start = std::size_t(match[0].data() - text.data());
    const std::size_t end = start + match[0].size();
    std::uint64_t size = text.size() - (end - start);
    for (const ReplacementPiece& piece : pieces) {
      size += piece.group >= 0 ? group_text(piece.group).size() : piece.literal.size();
    }
    // Charging the output before building it also bounds the memory held.
    if (!budget.charge(size)) return std::unexpected(exhausted_error());
    std::string out;
    out.reserve(size);
    out.append(text, 0, start);
    for (const ReplacementPiece& piece : pieces) {
      if (piece.group >= 0) {
        out.append(group_text(piece.group));
      } else {
        out.append(piece.literal);
      }
    }
    out.append(text, end);
    text = std::move(out);
  }
  return text;
}

}  // namespace zol::specs::detail

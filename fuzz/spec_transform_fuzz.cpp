// Text transforms on arbitrary scripts, paths, templates and inputs.
//
// Input layout: byte 0 picks the transform, the rest is split at the first
// NUL into the transform's text and its input (a chain takes its steps from
// NUL-separated texts, each led by a kind byte).
//
// Properties, beyond never crashing, hanging or leaking:
// - Format equals a plain find-and-replace loop;
// - Sed with one command whose references RE2 can express equals
//   RE2::Replace with the translated rewrite string;
// - Jq accepts exactly the JSON the nlohmann DOM parser accepts (up to the
//   nesting bound), and a member or element it selects equals what the DOM
//   holds there;
// - a chain equals its steps applied one by one.
#include <re2/re2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "specs/detail/sed.h"
#include "specs/transform.h"

namespace {

using namespace zol::specs;

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

// make builds the transform `selector` (taken modulo 4) names.
Transform make(std::uint8_t selector, std::string_view text) {
  switch (selector % 4) {
    case 0: return Transform{Sed{std::string(text)}};
    case 1: return Transform{Jq{std::string(text)}};
    case 2: return Transform{Format{std::string(text)}};
    default: return Transform{Passthrough{}};
  }
}

bool exhausted(const zol::Result<std::string>& r) {
  return !r && r.error().message() == "Transform work limit exceeded";
}

void check_format(std::string_view text, std::string_view input,
                  const zol::Result<std::string>& actual) {
  if (exhausted(actual)) return;
  std::string expected;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.substr(i, 2) == "{}") {
      expected += input;
      i += 2;
    } else {
      expected += text[i++];
    }
  }
  require(actual.has_value() && *actual == expected, "Format replaces every {} by the input");
}

// check_sed compares a one-command script with RE2::Replace when every
// reference of the replacement is a group 0-9 that exists.
void check_sed(std::string_view script, std::string_view input,
               const zol::Result<std::string>& actual) {
  const std::vector<detail::SedCommand> commands = detail::sed_commands(script);
  if (commands.size() != 1 || exhausted(actual)) return;
  RE2::Options options;
  options.set_log_errors(false);
  const RE2 re(re2::StringPiece(commands[0].pattern.data(), commands[0].pattern.size()), options);
  if (!re.ok()) {
    require(!actual && actual.error().kind() == zol::ErrorKind::kRegularExpression &&
                actual.error().message() == re.error(),
            "a refused pattern is the engine's error");
    return;
  }
  const int groups = re.NumberOfCapturingGroups() + 1;
  std::string rewrite;
  for (const detail::ReplacementPiece& piece :
       detail::parse_replacement(commands[0].replacement, groups, re.NamedCapturingGroups())) {
    if (piece.group == detail::kNoGroup) {
      for (char c : piece.literal) {
        if (c == '\\') rewrite += '\\';
        rewrite += c;
      }
    } else if (piece.group >= 0 && piece.group <= 9) {
      rewrite += '\\';
      rewrite += char('0' + piece.group);
    } else {
      return;  // beyond what a rewrite string can say
    }
  }
  std::string expected(input);
  RE2::Replace(&expected, re, rewrite);
  require(actual.has_value() && *actual == expected, "Sed equals RE2::Replace");
}

std::size_t depth_of(const nlohmann::json& j) {
  std::size_t deepest = 0;
  std::vector<std::pair<const nlohmann::json*, std::size_t>> stack{{&j, 0}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    if (!node->is_structured()) continue;
    deepest = std::max(deepest, depth + 1);
    for (const auto& child : *node) stack.push_back({&child, depth + 1});
  }
  return deepest;
}

// check_jq compares with the DOM for a path that is one plain member name or
// one index.
void check_jq(std::string_view path, std::string_view input,
              const zol::Result<std::string>& actual) {
  if (exhausted(actual)) return;
  // Counts the top-level members named `path`: the DOM keeps the last of
  // repeated names where the path selects the first.
  std::size_t same_name = 0;
  const nlohmann::json::parser_callback_t count = [&](int depth,
                                                      nlohmann::json::parse_event_t event,
                                                      nlohmann::json& parsed) {
    if (depth == 1 && event == nlohmann::json::parse_event_t::key &&
        parsed.get_ref<const std::string&>() == path)
      ++same_name;
    return true;
  };
  const nlohmann::json dom = nlohmann::json::parse(input, count, /*allow_exceptions=*/false);
  // Input the DOM refuses, and input nested past the bound, is refused with
  // the whole input in the message.
  const std::string refused = "Expected JSON input, got " + std::string(input);
  if (dom.is_discarded()) {
    require(!actual && actual.error().message() == refused, "input the DOM refuses is refused");
    return;
  }
  if (depth_of(dom) > 256) {
    require(!actual && actual.error().message() == refused,
            "input nested deeper than 256 levels is refused");
    return;
  }
  require(actual.has_value(), "input the DOM accepts is accepted");
  if (path.empty() || path.find_first_of("\\.|*?#@[{!") != std::string_view::npos) return;
  const nlohmann::json* selected = nullptr;
  if (dom.is_object() && same_name == 1) {
    selected = &dom.at(std::string(path));
  } else if (dom.is_array() && path.find_first_not_of("0123456789") == std::string_view::npos &&
             path.size() < 9) {
    const std::size_t index = std::stoul(std::string(path));
    if (index < dom.size()) selected = &dom.at(index);
  } else {
    return;
  }
  if (selected == nullptr) {
    require(actual->empty(), "an element past the end selects nothing");
  } else if (selected->is_string()) {
    require(*actual == selected->get<std::string>(), "a selected text is the DOM's text");
  } else {
    const nlohmann::json again = nlohmann::json::parse(*actual, nullptr, false);
    require(!again.is_discarded() && again == *selected, "a selected value is the DOM's value");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::uint8_t kind = data[0];
  const std::size_t nul = rest.find('\0');
  const std::string_view text = rest.substr(0, nul);
  const std::string_view input =
      nul == std::string_view::npos ? std::string_view{} : rest.substr(nul + 1);

  if (kind % 5 != 4) {
    const Transform transform = make(std::uint8_t(kind % 5), text);
    const zol::Result<std::string> actual = apply_transform(transform, input);
    switch (kind % 5) {
      case 0: check_sed(text, input, actual); break;
      case 1: check_jq(text, input, actual); break;
      case 2: check_format(text, input, actual); break;
      default:
        require(actual.has_value() && *actual == input, "Passthrough returns its input");
        break;
    }
    return 0;
  }

  // A chain: NUL-separated steps, each a kind byte and a text; the last
  // piece is the input.
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t at = rest.find('\0'); at != std::string_view::npos;
       at = rest.find('\0', start)) {
    pieces.push_back(rest.substr(start, at - start));
    start = at + 1;
  }
  const std::string_view chain_input = rest.substr(start);
  Chained chained;
  for (std::string_view piece : pieces) {
    if (piece.empty()) continue;
    chained.steps.push_back(make(std::uint8_t(piece[0]), piece.substr(1)));
  }
  const zol::Result<std::string> whole = apply_transform(Transform{chained}, chain_input);
  if (exhausted(whole)) return 0;
  std::string text_so_far(chain_input);
  for (const Transform& step : chained.steps) {
    zol::Result<std::string> next = apply_transform(step, text_so_far);
    if (!next) {
      require(!whole && whole.error() == next.error(), "a chain fails with its first failing step");
      return 0;
    }
    text_so_far = std::move(*next);
  }
  require(whole.has_value() && *whole == text_so_far, "a chain equals its steps one by one");
  return 0;
}

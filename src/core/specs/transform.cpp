/*
 * Applies the text transforms and builds their debug forms. apply_transform creates one WorkBudget
 * of kTransformWorkLimit. Every step charges that same budget, including each step of a Chained
 * transform through apply_within, so the limit bounds a whole nested chain rather than each step.
 * apply_kind dispatches on the variant: Sed and Jq go to detail helpers, while Format, Chained and
 * Passthrough are done here.
 */
#include "specs/transform.h"

#include "base/debug_format.h"
#include "base/log.h"
#include "specs/detail/json_path.h"
#include "specs/detail/sed.h"
#include "specs/detail/transform_apply.h"
#include "specs/limits.h"

namespace zol::specs {
namespace {

Result<std::string> format(std::string_view template_text, std::string_view input,
                           detail::WorkBudget& budget) {
  // Both this count and the fill loop resume after each "{}", and "{}" cannot overlap itself, so
  // the two agree.
  std::size_t holes = 0;
  for (std::size_t at = template_text.find("{}"); at != std::string_view::npos;
       at = template_text.find("{}", at + 2))
    ++holes;
  // Size first: many "{}" times a large input is refused before allocating.
  if (!budget.charge(template_text.size()) || !budget.charge_product(holes, input.size()))
    return std::unexpected(detail::exhausted_error());
  std::string out;
  // Each hole's two bytes give way to the input. For example, "A{}B{}" (6 bytes, 2 holes) with
  // input "x" reserves 6 - 4 + 2 = 4 bytes for "AxBx".
  out.reserve(template_text.size() - 2 * holes + holes * input.size());
  std::size_t from = 0;
  for (std::size_t at = template_text.find("{}"); at != std::string_view::npos;
       at = template_text.find("{}", from)) {
    out.append(template_text, from, at - from).append(input);
    from = at + 2;
  }
  // This appends the tail after the last hole; a template without holes is copied whole.
  out.append(template_text, from);
  return out;
}

Result<std::string> apply_kind(const Transform& transform, std::string_view input,
                               detail::WorkBudget& budget) {
  struct Visitor {
    std::string_view input;
    detail::WorkBudget& budget;
    Result<std::string> operator()(const Sed& sed) const {
      return detail::apply_sed(sed.script, input, budget);
    }
    Result<std::string> operator()(const Jq& jq) const {
      return detail::apply_jq(jq.path, input, budget);
    }
    Result<std::string> operator()(const Format& f) const {
      return format(f.template_text, input, budget);
    }
    Result<std::string> operator()(const Chained& chained) const {
      // Copying the input into `text` is charged before any step runs. A failing step's error is
      // returned at once and ends the chain.
      if (!budget.charge(input.size())) return std::unexpected(detail::exhausted_error());
      std::string text(input);
      for (const Transform& step : chained.steps) {
        Result<std::string> next = detail::apply_within(step, text, budget);
        if (!next) return next;
        text = std::move(*next);
      }
      return text;
    }
    Result<std::string> operator()(const Passthrough&) const {
      // Copying the input is charged, so even a Passthrough of large text uses budget.
      if (!budget.charge(input.size())) return std::unexpected(detail::exhausted_error());
      return std::string(input);
    }
  };
  return std::visit(Visitor{input, budget}, transform.kind);
}

}  // namespace

namespace detail {

// Top-level calls and chain steps share this entry. Trace output is formatted only when tracing is
// enabled, and the result is logged only on success.
Result<std::string> apply_within(const Transform& transform, std::string_view input,
                                 WorkBudget& budget) {
  if (log::enabled(log::Level::kTrace)) {
    log::trace("With input '", truncate_for_message(input), "' apply ", debug_form(transform));
  }
  Result<std::string> out = apply_kind(transform, input, budget);
  if (out && log::enabled(log::Level::kTrace)) log::trace("Result ", truncate_for_message(*out));
  return out;
}

}  // namespace detail

Result<std::string> apply_transform(const Transform& transform, std::string_view input) {
  // Each top-level call starts with a fresh, full budget.
  detail::WorkBudget budget(kTransformWorkLimit);
  return detail::apply_within(transform, input, budget);
}

std::string debug_form(const Transform& transform) {
  struct Visitor {
    std::string operator()(const Sed& sed) const { return "Sed(" + debug_quote(sed.script) + ")"; }
    std::string operator()(const Jq& jq) const { return "Jq(" + debug_quote(jq.path) + ")"; }
    std::string operator()(const Format& f) const {
      return "Format(" + debug_quote(f.template_text) + ")";
    }
    std::string operator()(const Chained& chained) const {
      std::string out = "Chained([";
      for (std::size_t i = 0; i < chained.steps.size(); ++i) {
        if (i != 0) out += ", ";
        out += debug_form(chained.steps[i]);
      }
      return out + "])";
    }
    std::string operator()(const Passthrough&) const { return "Passthrough"; }
  };
  return std::visit(Visitor{}, transform.kind);
}

}  // namespace zol::specs

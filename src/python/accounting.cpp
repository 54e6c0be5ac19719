// zol_python.common.accounting: mark price metadata.
#include "accounting.h"

#include <cstdint>
#include <optional>
#include <tuple>

#include "bind/class_builder.h"
#include "bind/json.h"
#include "decimal.h"
#include "exceptions.h"
#include "submodules.h"

namespace zol::py {
namespace {

using accounting::Average;
using accounting::Ema;
using accounting::MarkPriceMetadata;
using decimal::UnscaledI128;

// Ema and Average build the two alternatives of the metadata variant, exposed to Python as class
// methods.
MarkPriceMetadata make_ema(UnscaledI128 ema) { return Ema{ema}; }
MarkPriceMetadata make_average(UnscaledI128 accum, std::uint64_t count) {
  return Average{accum, count};
}

// Gives the EMA only for the Ema alternative; an Average yields None.
std::optional<UnscaledI128> ema(const MarkPriceMetadata& self) {
  if (const Ema* value = std::get_if<Ema>(&self)) return value->ema;
  return std::nullopt;
}

// Gives (accum, count) only for an Average and None for an Ema, so which accessor returns a value
// tells a caller the form held.
std::optional<std::tuple<UnscaledI128, std::uint64_t>> average(const MarkPriceMetadata& self) {
  if (const Average* value = std::get_if<Average>(&self))
    return std::tuple{value->accum, value->count};
  return std::nullopt;
}

// A dict that does not match the form is a ValueError, as for every
// from_dict reader.
std::expected<MarkPriceMetadata, DictMismatch> from_dict(JsonArg ob) {
  zol::Result<MarkPriceMetadata> read = accounting::mark_price_metadata_from_json(ob.value);
  // Only the parse error's message text is carried into the mismatch.
  if (!read) return std::unexpected(DictMismatch{read.error().message()});
  return *read;
}

// The repr is the accounting debug form, unchanged.
std::string metadata_debug_text(const MarkPriceMetadata& self) {
  return accounting::debug_form(self);
}

}  // namespace

// Registers MarkPriceMetadata on the module with its constructors, accessors and from_dict reader,
// a repr from the debug form, structural equality and deep copy.
void register_accounting(Module& module) {
  ClassBuilder<MarkPriceMetadata>()
      .def(class_method<"Ema", &make_ema, "ema">())
      .def(class_method<"Average", &make_average, "accum", "count">())
      .def(method<"ema", &ema>())
      .def(method<"average", &average>())
      .def(class_method<"from_dict", &from_dict, "ob">())
      .repr<&metadata_debug_text>()
      .structural_eq()
      .deep_copy()
      .add_to(module);
}

}  // namespace zol::py

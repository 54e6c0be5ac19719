/*
 * Converts PriceMetadata to and from its tagged dictionary form and chooses the metadata for a
 * product symbol. kVariantNames, indexed by the variant index, gives the tag text in both
 * directions. The static_asserts tie its length and the index-fund position to PriceMetadata.
 * Reading goes through detail::read_tagged for the tag, then either rejects content or passes it
 * to read_weights.
 */
#include "accounting/price_metadata.h"

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

#include "accounting/detail/json_reader.h"
#include "decimal/format.h"

namespace zol::accounting {
namespace {

constexpr std::array<std::string_view, 4> kVariantNames = {
    "Empty", "SingleNamePerpetual", "IndexFundPerpetual", "QuarterlyExpiryFuture"};
constexpr std::size_t kIndexFund = 2;

// Adding or reordering a variant without updating the names fails compilation here instead of
// letting tags fall out of step.
static_assert(std::variant_size_v<PriceMetadata> == kVariantNames.size());
static_assert(std::is_same_v<std::variant_alternative_t<kIndexFund, PriceMetadata>,
                             IndexFundPerpetualMetadata>);

Result<IndexFundPerpetualMetadata> read_weights(const detail::Json& content) {
  if (!content.is_object()) {
    return std::unexpected(Error::other("invalid type: " + std::string(content.type_name()) +
                                        " for `c`, expected a map of weights"));
  }
  IndexFundPerpetualMetadata out;
  // Entries are taken in input order, so insert_or_assign leaves a repeated symbol with its last
  // weight. The first bad symbol or weight ends the read with that error.
  for (const auto& [name, weight] : content.items()) {
    const Result<primitives::UnderlyingSymbol> symbol = primitives::parse_underlying_symbol(name);
    if (!symbol) return std::unexpected(symbol.error());
    const Result<decimal::Decimal> value = detail::read_decimal(weight, "weight");
    if (!value) return std::unexpected(value.error());
    out.weights.insert_or_assign(*symbol, *value);
  }
  return out;
}

}  // namespace

PriceMetadata price_metadata_of(const primitives::ProductSymbol& symbol) {
  if (primitives::is_perpetual(symbol)) return SingleNamePerpetualMetadata{};
  return QuarterlyExpiryFutureMetadata{};
}

nlohmann::ordered_json price_metadata_to_json(const PriceMetadata& metadata) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  // metadata.index() selects the tag, relying on the name order checked by the static_asserts.
  out["t"] = kVariantNames[metadata.index()];
  if (const auto* fund = std::get_if<IndexFundPerpetualMetadata>(&metadata)) {
    nlohmann::ordered_json weights = nlohmann::ordered_json::object();
    for (const auto& [symbol, weight] : fund->weights)
      weights[std::string(primitives::underlying_text(symbol))] = decimal::to_string(weight);
    out["c"] = std::move(weights);
  }
  return out;
}

Result<PriceMetadata> price_metadata_from_json(const nlohmann::ordered_json& value) {
  const Result<detail::Tagged> tagged = detail::read_tagged(value, kVariantNames);
  if (!tagged) return std::unexpected(tagged.error());
  if (tagged->variant != kIndexFund) {
    // A variant without data takes no content; an explicit null is the
    // same as none.
    if (tagged->content != nullptr && !tagged->content->is_null()) {
      return std::unexpected(Error::other("unexpected field `c` for variant `" +
                                          std::string(kVariantNames[tagged->variant]) + "`"));
    }
    switch (tagged->variant) {
      case 0: return EmptyMetadata{};
      case 1: return SingleNamePerpetualMetadata{};
      // Only index 3 reaches here, since read_tagged returns an index within the four names and 2
      // was handled above.
      default: return QuarterlyExpiryFutureMetadata{};
    }
  }
  if (tagged->content == nullptr) return std::unexpected(Error::other("missing field `c`"));
  return read_weights(*tagged->content);
}

}  // namespace zol::accounting

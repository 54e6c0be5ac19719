// PriceMetadata: the kind of product an index price is for, with the data
// that kind needs (the weights of an index fund).
//
// Its dictionary form is {"t": variant name} and, for IndexFundPerpetual
// only, "c": {underlying symbol text: weight text}, symbols in order. The
// variant index is the discriminant of its token form: Empty 0,
// SingleNamePerpetual 1, IndexFundPerpetual 2, QuarterlyExpiryFuture 3.
#pragma once

#include <map>
#include <string>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "base/error.h"
#include "decimal/value.h"
#include "primitives/product_symbol.h"
#include "primitives/underlying_symbol.h"

namespace zol::accounting {

struct EmptyMetadata {
  friend bool operator==(const EmptyMetadata&, const EmptyMetadata&) = default;
};
struct SingleNamePerpetualMetadata {
  friend bool operator==(const SingleNamePerpetualMetadata&,
                         const SingleNamePerpetualMetadata&) = default;
};
struct IndexFundPerpetualMetadata {
  // Weights as given (not recorded); ordered by symbol.
  std::map<primitives::UnderlyingSymbol, decimal::Decimal> weights;
  friend bool operator==(const IndexFundPerpetualMetadata&,
                         const IndexFundPerpetualMetadata&) = default;
};
struct QuarterlyExpiryFutureMetadata {
  friend bool operator==(const QuarterlyExpiryFutureMetadata&,
                         const QuarterlyExpiryFutureMetadata&) = default;
};

using PriceMetadata = std::variant<EmptyMetadata, SingleNamePerpetualMetadata,
                                   IndexFundPerpetualMetadata, QuarterlyExpiryFutureMetadata>;

// price_metadata_of returns SingleNamePerpetual for a perpetual and
// QuarterlyExpiryFuture for a future. A symbol that does not unpack throws
// InternalError "Unpacking bytes from a ProductSymbol should never fail".
PriceMetadata price_metadata_of(const primitives::ProductSymbol& symbol);

// price_metadata_to_json returns the dictionary form; weights are written
// as their decimal text, scale kept.
nlohmann::ordered_json price_metadata_to_json(const PriceMetadata& metadata);

// price_metadata_from_json reads the dictionary form. A weight is read as
// decimal text, an integer or a float; a symbol as an underlying symbol
// text; a symbol given twice keeps the later weight. A variant without data
// takes no "c" (or "c": null). Error: an `Other`
// error describing the first mismatch; for an unknown variant name it lists
// the four names ("unknown variant `X`, expected one of `Empty`,
// `SingleNamePerpetual`, `IndexFundPerpetual`, `QuarterlyExpiryFuture`").
[[nodiscard]] Result<PriceMetadata> price_metadata_from_json(const nlohmann::ordered_json& value);

}  // namespace zol::accounting

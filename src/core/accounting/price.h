// Prices: the latest index price of a market and the state its mark price
// is derived from.
//
// The mark price values positions for funding and liquidation. It follows
// the index price but its premium over it is bounded: a positive premium is
// capped at FUNDING_UPPER_BOUND (0.5 %) of the index price and a negative
// one floored at FUNDING_LOWER_BOUND (-0.5 %). Arithmetic the decimal type
// cannot represent is a broken invariant (decimal/checked.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "base/error.h"
#include "base/record.h"
#include "decimal/recorded.h"
#include "decimal/value.h"

namespace zol::accounting {

using decimal::Decimal;
using decimal::UnscaledI128;

// Bounds of the mark price premium, as fractions of the index price.
inline constexpr Decimal kFundingUpperBound = Decimal::from_parts_unchecked(5, 3, false);
inline constexpr Decimal kFundingLowerBound = Decimal::from_parts_unchecked(5, 3, true);

// Ema: a smoothed premium of the mark price over the index price,
// maintained by the callers.
struct Ema {
  UnscaledI128 ema;
  friend bool operator==(const Ema&, const Ema&) = default;
};

// Average: the running sum of `count` earlier index prices; the mark price
// is their mean together with the current index price.
struct Average {
  UnscaledI128 accum;
  std::uint64_t count = 0;

  static constexpr std::string_view kRecordName = "Average";
  static constexpr auto kFields =
      std::tuple{Field{"accum", &Average::accum}, Field{"count", &Average::count}};
  friend bool operator==(const Average&, const Average&) = default;
};

// The variant index is the discriminant of the leaf encoding: Ema 0,
// Average 1.
using MarkPriceMetadata = std::variant<Ema, Average>;

// debug_form returns `Ema(UnscaledI128(0.1))` or
// `Average { accum: UnscaledI128(300), count: 3 }`.
std::string debug_form(const MarkPriceMetadata& metadata);

// mark_price_metadata_from_json reads the dictionary form
// {"t": "Ema", "c": ema} or {"t": "Average", "c": {"accum": a, "count": n}}.
// A decimal is a string of decimal text, an integer or a float (read as the
// Python constructor reads them) and is recorded; `count` is an integer in
// 0..2^64-1. Error: an `Other` error describing the first mismatch (not an
// object, a missing or unknown key, an unknown variant, a value of the
// wrong type or out of range).
[[nodiscard]] Result<MarkPriceMetadata> mark_price_metadata_from_json(
    const nlohmann::ordered_json& value);

struct Price {
  UnscaledI128 index_price;  // from the price feed
  MarkPriceMetadata mark_price_metadata;
  std::uint64_t ordinal = 0;
  std::uint64_t time_value = 0;

  static constexpr std::string_view kRecordName = "Price";
  static constexpr auto kFields =
      std::tuple{Field{"index_price", &Price::index_price},
                 Field{"mark_price_metadata", &Price::mark_price_metadata},
                 Field{"ordinal", &Price::ordinal}, Field{"time_value", &Price::time_value}};
  friend bool operator==(const Price&, const Price&) = default;
};

// is_void is true when the price equals the default value: index price 0,
// Ema(0), ordinal 0 and time value 0. (Average(0, 0) is not void.)
inline bool is_void(const Price& price) { return price == Price{}; }

// mark_price returns the recorded mark price:
//   Average{accum, count}: (accum + index_price) / (count + 1), count + 1
//     an integer decimal (2^64 for the largest count);
//   Ema(ema): index_price + premium, where the premium is
//     max(ema, FUNDING_LOWER_BOUND * index_price) when ema carries the sign
//     bit and min(ema, FUNDING_UPPER_BOUND * index_price) otherwise.
UnscaledI128 mark_price(const Price& price);

// debug_form returns `Price { index_price: UnscaledI128(100),
// mark_price_metadata: Ema(UnscaledI128(0)), ordinal: 0, time_value: 0 }`.
inline std::string debug_form(const Price& price) { return record_debug_form(price); }

// Direction of the price movement compared with the last price update
// executed. The value is the discriminant.
enum class PriceDirection : std::uint8_t {
  kUp = 0,
  kDown = 1,
  kFlat = 2,
  kUnknown = 3,
};

}  // namespace zol::accounting

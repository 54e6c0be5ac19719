#include "accounting/price.h"

#include <array>
#include <nlohmann/json.hpp>

#include "accounting/detail/json_reader.h"
#include "decimal/checked.h"

namespace zol::accounting {
namespace {

using decimal::checked_add;
using decimal::checked_div;
using decimal::checked_mul;

// The premium bound on the premium's own side. On a tie the operand is
// picked as std::max (the second) and std::min (the first) would; either
// choice gives the same recorded mark price, because the tied value has at
// most 6 places and the sum is rounded, if at all, below that.
Decimal bounded_premium(Decimal ema, Decimal index_price) {
  if (ema.negative()) {
    const Decimal floor = checked_mul(kFundingLowerBound, index_price);
    return ema > floor ? ema : floor;
  }
  const Decimal cap = checked_mul(kFundingUpperBound, index_price);
  return cap < ema ? cap : ema;
}

}  // namespace

std::string debug_form(const MarkPriceMetadata& metadata) {
  if (const Ema* ema = std::get_if<Ema>(&metadata)) {
    return "Ema(" + decimal::debug_form(ema->ema) + ")";
  }
  return record_debug_form(std::get<Average>(metadata));
}

Result<MarkPriceMetadata> mark_price_metadata_from_json(const nlohmann::ordered_json& value) {
  static constexpr std::array<std::string_view, 2> kVariants = {"Ema", "Average"};
  static constexpr std::array<std::string_view, 2> kAverageFields = {"accum", "count"};
  const Result<detail::Tagged> tagged = detail::read_tagged(value, kVariants);
  if (!tagged) return std::unexpected(tagged.error());
  if (tagged->content == nullptr) return std::unexpected(Error::other("missing field `c`"));
  const detail::Json& content = *tagged->content;
  if (tagged->variant == 0) {
    const Result<Decimal> ema = detail::read_decimal(content, "ema");
    if (!ema) return std::unexpected(ema.error());
    return Ema{UnscaledI128::record(*ema)};
  }
  if (Result<void> ok = detail::expect_fields(content, "Average", kAverageFields); !ok) {
    return std::unexpected(ok.error());
  }
  const Result<Decimal> accum = detail::read_decimal(content.at("accum"), "accum");
  if (!accum) return std::unexpected(accum.error());
  const Result<std::uint64_t> count = detail::read_u64(content.at("count"), "count");
  if (!count) return std::unexpected(count.error());
  return Average{UnscaledI128::record(*accum), *count};
}

UnscaledI128 mark_price(const Price& price) {
  const Decimal index_price = price.index_price.value();
  if (const Average* average = std::get_if<Average>(&price.mark_price_metadata)) {
    const Decimal sum = checked_add(average->accum.value(), index_price);
    const Decimal samples =
        Decimal::from_parts_unchecked(decimal::u128(average->count) + 1, 0, false);
    return UnscaledI128::record(checked_div(sum, samples));
  }
  const Decimal ema = std::get<Ema>(price.mark_price_metadata).ema.value();
  return UnscaledI128::record(checked_add(index_price, bounded_premium(ema, index_price)));
}

}  // namespace zol::accounting

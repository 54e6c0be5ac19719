/*
 * Reads request documents back into records. from_json<T> opens the envelope, checks that "t"
 * equals kRequestTag<T>, and reads "c" either as a block quantity text or as a dict through
 * Form<T>. Each Form<T>::read chains one Members::read per member, each with its own parser.
 * read_record then calls finish, and its result is the only error check made after the chain.
 * Errors carry a Path, so nested failures name members such as "c.time.value", and element
 * failures name their list index.
 */
#include "requests/request_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "accounting/strategy_id.h"
#include "decimal/decimal_error.h"
#include "decimal/parse.h"
#include "primitives/hex_reader.h"
#include "requests/detail/document_reader.h"
#include "requests/request_tags.h"
#include "specs/serialized_forms.h"

namespace zol::requests {
namespace {

using detail::Members;
using detail::fault;
using detail::Json;
using detail::Path;
using detail::quoted;
using detail::read_parsed;

// Form<T>::read reads T's members in the order the writer gives them.
template <class T>
struct Form;

// read_record reads a dict of T's members (Form<T>) and nothing else.
template <class T>
Result<T> read_record(const Json& content, const Path& path) {
  // out is value-initialised, but it is returned only if finish succeeds, so a half-read record is
  // never handed back.
  T out{};
  Members members(content, path);
  Form<T>::read(members, out);
  // No read in the chain is checked on its own; any failure of the chain must come out of this
  // finish.
  if (Result<void> done = members.finish(); !done) return std::unexpected(done.error());
  return out;
}

// open_envelope checks {"t": tag, "c": content} and returns the content.
Result<const Json*> open_envelope(const Json& document, std::string_view tag) {
  const Path top = Path::top();
  std::string_view given;
  const Json* content = nullptr;
  Members envelope(document, top);
  // "c" is not parsed here. The lambda only takes its address, so the content is read later with
  // the type's own reader under the path "c". The pointer points into document, and from_json uses
  // it at once.
  envelope.read("t", given, detail::read_text).read("c", content, [](const Json& c, const Path&) {
    return Result<const Json*>(&c);
  });
  if (Result<void> done = envelope.finish(); !done) return std::unexpected(done.error());
  if (given == tag) return content;
  const Path tag_path = top.member("t");
  // A tag that no request has gives "unknown tag", while a real tag of another request gives
  // "expected … got …". For example, reading an IndexPrice from a "Block" document yields "t:
  // expected 'IndexPrice', got 'Block'". "Genesis" and "DisasterRecovery" are in kEnvelopeTags but
  // no from_json reads them, so they always get the second form.
  if (std::ranges::find(kEnvelopeTags, given) == kEnvelopeTags.end())
    return std::unexpected(fault(tag_path, "unknown tag " + quoted(given)));
  return std::unexpected(fault(tag_path, "expected " + quoted(tag) + ", got " + quoted(given)));
}

// Members read with the parsers of the records' constructors.

Result<primitives::ProductSymbol> read_symbol(const Json& value, const Path& path) {
  return read_parsed<primitives::ProductSymbol>(value, path, primitives::parse_product_symbol);
}

Result<accounting::StrategyId> read_strategy(const Json& value, const Path& path) {
  return read_parsed<accounting::StrategyId>(value, path, accounting::parse_strategy_id);
}

Result<primitives::Hash> read_nonce(const Json& value, const Path& path) {
  return read_parsed<primitives::Hash>(value, path, primitives::parse_hash);
}

Result<primitives::TokenAddress> read_token_address(const Json& value, const Path& path) {
  return read_parsed<primitives::TokenAddress>(value, path, primitives::parse_token_address);
}

Result<primitives::Bytes25> read_order_hash(const Json& value, const Path& path) {
  return read_parsed<primitives::Bytes25>(value, path, primitives::parse_bytes25);
}

// The constructor's signature parser treats a decoded length other than 65
// as a broken invariant (its texts come from this library); here the text
// is the caller's, so a wrong length is a fault of the document.
Result<primitives::Signature> read_signature(const Json& value, const Path& path) {
  return read_parsed<primitives::Signature>(
      value, path, [](std::string_view text) -> Result<primitives::Signature> {
        // Any text that does not decode to exactly 65 bytes fails here as an ordinary error, so
        // only a 65-byte array ever reaches signature_from_slice.
        Result<std::array<std::uint8_t, 65>> raw = primitives::from_hex_exact<65>(text);
        if (!raw) return std::unexpected(raw.error());
        return primitives::signature_from_slice(*raw);
      });
}

Result<std::optional<primitives::Signature>> read_optional_signature(const Json& value,
                                                                     const Path& path) {
  // JSON null means no session key signature. Any other value is read as a required signature.
  if (value.is_null()) return std::nullopt;
  return read_signature(value, path);
}

Result<decimal::UnscaledI128> read_amount(const Json& value, const Path& path) {
  return read_parsed<decimal::UnscaledI128>(
      value, path, [](std::string_view text) -> Result<decimal::UnscaledI128> {
        const decimal::DecimalResult<decimal::Decimal> parsed = decimal::parse_decimal(text);
        // Only the decimal error's message is kept, turned into an Other error. The reader's path
        // is the only location the message carries.
        if (!parsed) return std::unexpected(Error::other(parsed.error().message()));
        // The parsed decimal goes through the same recording that a constructor argument gets, so
        // the stored amount matches what the record's constructor would hold.
        return decimal::UnscaledI128::record(*parsed);
      });
}

Result<primitives::OrderSide> read_side(const Json& value, const Path& path) {
  return read_parsed<primitives::OrderSide>(value, path, primitives::parse_order_side);
}

Result<OrderType> read_order_type(const Json& value, const Path& path) {
  // The number is the external numbering, not the enum value: 1 reads as kMarket, 3 as
  // kPostOnlyLimit, and 4 fails with "unknown order type 4".
  const Result<std::uint64_t> number = detail::read_u64(value, path);
  if (!number) return std::unexpected(number.error());
  const std::optional<OrderType> type = order_type_from_number(*number);
  if (!type) return std::unexpected(fault(path, "unknown order type " + std::to_string(*number)));
  return *type;
}

Result<specs::Quarter> read_quarter(const Json& value, const Path& path) {
  return read_parsed<specs::Quarter>(value, path, specs::parse_quarter);
}

template <>
struct Form<FuturesExpiry> {
  // A futures expiry's content holds only its quarter.
  static void read(Members& c, FuturesExpiry& out) { c.read("quarter", out.quarter, read_quarter); }
};

Result<std::size_t> read_action_tag(const Json& value, const Path& path) {
  const Result<std::string_view> name = detail::read_text(value, path);
  if (!name) return std::unexpected(name.error());
  const auto found = std::ranges::find(kSettlementActionTags, *name);
  if (found == kSettlementActionTags.end())
    return std::unexpected(fault(path, "unknown tag " + quoted(*name)));
  // The position in kSettlementActionTags is the variant index, so "pnlRealization" gives 1 and
  // "futuresExpiry" gives 3.
  return static_cast<std::size_t>(found - kSettlementActionTags.begin());
}

// An action is {"t": name}, or {"t": "futuresExpiry", "c": {"quarter": name}}.
Result<SettlementActionValue> read_action(const Json& value, const Path& path) {
  // If reading "t" fails, index stays 0 and out becomes TradeMining, but out is returned only if
  // finish then succeeds.
  std::size_t index = 0;
  Members action(value, path);
  action.read("t", index, read_action_tag);
  SettlementActionValue out;
  // Only futuresExpiry reads "c". For the other three actions, a "c" present in the document is
  // not read and is left for finish to judge.
  switch (index) {
    case 0: out = TradeMining{}; break;
    case 1: out = PnlRealization{}; break;
    case 2: out = FundingDistribution{}; break;
    // read_action_tag yields only indices 0–3, so this branch is index 3 alone.
    default: {
      FuturesExpiry expiry{};
      action.read("c", expiry, read_record<FuturesExpiry>);
      out = expiry;
    }
  }
  if (Result<void> done = action.finish(); !done) return std::unexpected(done.error());
  return out;
}

// read_each reads a list member, each element with ReadElement.
template <class T, auto ReadElement>
Result<std::vector<T>> read_each(const Json& value, const Path& path) {
  const Result<const Json::array_t*> list = detail::read_list(value, path);
  if (!list) return std::unexpected(list.error());
  std::vector<T> out;
  out.reserve((*list)->size());
  for (std::size_t i = 0; i < (*list)->size(); ++i) {
    // Each element is read under path.element(i), so a bad third action is reported at element 2.
    // The first failing element stops the whole list.
    Result<T> element = ReadElement((**list)[i], path.element(i));
    if (!element) return std::unexpected(element.error());
    out.push_back(std::move(*element));
  }
  return out;
}

// Forms with readers of their own: their errors gain the member's path.
Result<specs::TradableProductKey> read_product_key(const Json& value, const Path& path) {
  Result<specs::TradableProductKey> key = specs::tradable_product_key_from_json(value);
  // tradable_product_key_from_json knows no path, so with_path prefixes this member's path to its
  // error. read_metadata does the same.
  if (!key) return std::unexpected(detail::with_path(path, key.error()));
  return key;
}

Result<accounting::PriceMetadata> read_metadata(const Json& value, const Path& path) {
  Result<accounting::PriceMetadata> metadata = accounting::price_metadata_from_json(value);
  if (!metadata) return std::unexpected(detail::with_path(path, metadata.error()));
  return metadata;
}

template <>
struct Form<OrderIntent> {
  static void read(Members& c, OrderIntent& out) {
    // price and stopPrice use the same amount parser as amount. Only sessionKeySignature may be
    // null; signature must be a valid 65-byte signature text.
    c.read("symbol", out.symbol, read_symbol)
        .read("strategy", out.strategy, read_strategy)
        .read("side", out.side, read_side)
        .read("orderType", out.order_type, read_order_type)
        .read("nonce", out.nonce, read_nonce)
        .read("amount", out.amount, read_amount)
        .read("price", out.price, read_amount)
        .read("stopPrice", out.stop_price, read_amount)
        .read("sessionKeySignature", out.session_key_signature, read_optional_signature)
        .read("signature", out.signature, read_signature);
  }
};

template <>
struct Form<CancelOrderIntent> {
  static void read(Members& c, CancelOrderIntent& out) {
    c.read("symbol", out.symbol, read_symbol)
        .read("orderHash", out.order_hash, read_order_hash)
        .read("nonce", out.nonce, read_nonce)
        .read("sessionKeySignature", out.session_key_signature, read_optional_signature)
        .read("signature", out.signature, read_signature);
  }
};

template <>
struct Form<CancelAllIntent> {
  static void read(Members& c, CancelAllIntent& out) {
    // Unlike Order and CancelOrder, CancelAll has no sessionKeySignature member.
    c.read("symbol", out.symbol, read_symbol)
        .read("strategy", out.strategy, read_strategy)
        .read("nonce", out.nonce, read_nonce)
        .read("signature", out.signature, read_signature);
  }
};

template <>
struct Form<WithdrawIntent> {
  static void read(Members& c, WithdrawIntent& out) {
    // The member name is "strategyId" here, not "strategy" as in the order intents.
    c.read("strategyId", out.strategy_id, read_strategy)
        .read("currency", out.currency, read_token_address)
        .read("amount", out.amount, read_amount)
        .read("nonce", out.nonce, read_nonce)
        .read("signature", out.signature, read_signature);
  }
};

template <>
struct Form<WithdrawZOLIntent> {
  static void read(Members& c, WithdrawZOLIntent& out) {
    c.read("amount", out.amount, read_amount)
        .read("nonce", out.nonce, read_nonce)
        .read("signature", out.signature, read_signature);
  }
};

template <>
struct Form<InsuranceFundWithdrawIntent> {
  static void read(Members& c, InsuranceFundWithdrawIntent& out) {
    c.read("currency", out.currency, read_token_address)
        .read("amount", out.amount, read_amount)
        .read("nonce", out.nonce, read_nonce)
        .read("signature", out.signature, read_signature);
  }
};

template <>
struct Form<ProfileUpdate> {
  static void read(Members& c, ProfileUpdate& out) {
    c.read("nonce", out.nonce, read_nonce)
        .read("payFeesInZol", out.pay_fees_in_zol, detail::read_bool)
        .read("signature", out.signature, read_signature);
  }
};

template <>
struct Form<IndexPrice> {
  static void read(Members& c, IndexPrice& out) {
    c.read("symbol", out.symbol, read_symbol)
        .read("price", out.price, read_amount)
        .read("prevPrice", out.prev_price, read_amount)
        .read("metadata", out.metadata, read_metadata)
        .read("timestamp", out.timestamp, detail::read_u64);
  }
};

template <>
struct Form<StampedTimeValue> {
  static void read(Members& c, StampedTimeValue& out) {
    // value is read as unsigned and timestamp as signed 64-bit.
    c.read("value", out.value, detail::read_u64).read("timestamp", out.timestamp, detail::read_i64);
  }
};

template <>
struct Form<AdvanceEpoch> {
  static void read(Members& c, AdvanceEpoch& out) {
    c.read("epochId", out.epoch_id, detail::read_u64)
        .read("time", out.time, read_record<StampedTimeValue>);
  }
};

template <>
struct Form<AdvanceSettlementEpoch> {
  static void read(Members& c, AdvanceSettlementEpoch& out) {
    c.read("epochId", out.epoch_id, detail::read_u64)
        .read("time", out.time, read_record<StampedTimeValue>)
        .read("actions", out.actions, read_each<SettlementActionValue, read_action>);
  }
};

template <>
struct Form<MintPriceCheckpoint> {
  static void read(Members& c, MintPriceCheckpoint& out) {
    c.read("timeValue", out.time_value, detail::read_u64);
  }
};

template <>
struct Form<UpdateProductListings> {
  static void read(Members& c, UpdateProductListings& out) {
    // Both lists use the same key reader, and either may be empty.
    c.read("additions", out.additions, read_each<specs::TradableProductKey, read_product_key>)
        .read("removals", out.removals, read_each<specs::TradableProductKey, read_product_key>);
  }
};

// A block number is an Ethereum quantity text: "0x" and 1 to 16 hex digits
// of either case, without leading zeros ("0x0" for zero).
Result<Block> read_block(const Json& value, const Path& path) {
  const Result<std::string_view> text = detail::read_text(value, path);
  if (!text) return std::unexpected(text.error());
  // Without a leading lower-case "0x", digits is empty and the text is rejected; "0X1a" therefore
  // fails.
  const std::string_view digits = text->starts_with("0x") ? text->substr(2) : std::string_view{};
  // "0x1a" passes with two digits and a non-zero front. "0x0" passes as the single-digit case.
  // "0x01" fails on its leading zero, and "0x" fails as empty. At most 16 digits keeps the value
  // within 64 bits, so the loop below cannot overflow.
  const bool canonical = !digits.empty() && digits.size() <= 16 &&
                         (digits.size() == 1 || digits.front() != '0') &&
                         std::ranges::all_of(digits, [](char ch) {
                           return primitives::hex_digit_value(ch) >= 0;
                         });
  if (!canonical) {
    return std::unexpected(fault(
        path, "expected \"0x\" and hex digits without leading zeros, got " + quoted(*text)));
  }
  std::uint64_t number = 0;
  // Each digit shifts in four bits: for "0x1a" the number goes 0 → 1 → 26.
  for (char ch : digits)
    number = number << 4 | static_cast<std::uint64_t>(primitives::hex_digit_value(ch));
  return Block{number};
}

// The content of T's envelope: a dict of T's members, or for a block its
// number's text.
template <class T>
Result<T> read_content(const Json& content, const Path& path) {
  // Only Block's content is a bare text; every other record's content is a dict.
  if constexpr (std::is_same_v<T, Block>)
    return read_block(content, path);
  else
    return read_record<T>(content, path);
}

}  // namespace

template <class T>
Result<T> from_json(const nlohmann::ordered_json& document) {
  const Result<const Json*> content = open_envelope(document, kRequestTag<T>);
  if (!content) return std::unexpected(content.error());
  // Content errors are reported under "c", as in "c.amount".
  return read_content<T>(**content, Path::top().member("c"));
}

// The template's body lives only in this file, so these fourteen instantiations are the only
// from_json<T> that callers can link against.
template Result<OrderIntent> from_json<OrderIntent>(const Json&);
template Result<CancelOrderIntent> from_json<CancelOrderIntent>(const Json&);
template Result<CancelAllIntent> from_json<CancelAllIntent>(const Json&);
template Result<WithdrawIntent> from_json<WithdrawIntent>(const Json&);
template Result<WithdrawZOLIntent> from_json<WithdrawZOLIntent>(const Json&);
template Result<InsuranceFundWithdrawIntent> from_json<InsuranceFundWithdrawIntent>(const Json&);
template Result<ProfileUpdate> from_json<ProfileUpdate>(const Json&);
template Result<IndexPrice> from_json<IndexPrice>(const Json&);
template Result<Block> from_json<Block>(const Json&);
template Result<StampedTimeValue> from_json<StampedTimeValue>(const Json&);
template Result<AdvanceEpoch> from_json<AdvanceEpoch>(const Json&);
template Result<AdvanceSettlementEpoch> from_json<AdvanceSettlementEpoch>(const Json&);
template Result<MintPriceCheckpoint> from_json<MintPriceCheckpoint>(const Json&);
template Result<UpdateProductListings> from_json<UpdateProductListings>(const Json&);

}  // namespace zol::requests

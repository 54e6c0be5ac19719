// Items as ABI token trees and back: the field forms of every leaf.
//
// into_token adds the token of one value to a tree (never fails; amounts
// are recorded again and written as their I128 word). TokenReader<T>::read
// turns a decoded token back into a value, or into an `Other` error whose
// message names the first mismatch; those messages only reject a decoding
// schema (items/leaf_codec.h) and never reach a caller.
//
// Field forms:
//   recorded amount        uint: byte 15 the sign, bytes 16..31 |value| * 10^6
//   u64                    uint                  bool      bool
//   referral / token addr  address               trader address  bytes21
//   strategy id hash       bytes32: 4 bytes, 28 zeros
//   strategy id, symbol    bytes32: the short text (length byte, UTF-8, zeros)
//   release hash           bytes32               specs text      string
//   OrderSide, PositionSide  (uint)              MarkPriceMetadata (0, ema) | (1, accum, count)
//   Balance                (address[], uint[]) in stored order
//   next_book_ordinals     (bytes32[], uint[]) ascending by packed symbol bytes
//   any other record       the tuple of its fields in declaration order
//
// Each into_token overload has its schema form beside the others in
// items/token_form.h, against which the decoding schemas are checked.
//
// Reading back (lenient): an amount's byte 15 is negative only when it is
// 1, bytes 0..14 are ignored; a u64 takes the low 64 bits of its word; a
// record's tuple may carry extra trailing members; a balance or ordinal map
// pairs its two arrays up to the shorter one, later entries replacing
// earlier ones for the same key and zero amounts kept. Throws InternalError
// for an enumeration word of 2^64 or more ("Integer overflow when casting to
// u64") and for a third distinct address in a balance.
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <type_traits>

#include "abi/token.h"
#include "accounting/balance.h"
#include "accounting/position.h"
#include "accounting/price.h"
#include "accounting/strategy_id.h"
#include "accounting/trader.h"
#include "base/error.h"
#include "base/record.h"
#include "items/records.h"

namespace zol::items {

void into_token(abi::TokenTree& tree, UnscaledI128 amount);
void into_token(abi::TokenTree& tree, std::uint64_t value);
void into_token(abi::TokenTree& tree, bool value);
void into_token(abi::TokenTree& tree, const accounting::ReferralAddress& address);
void into_token(abi::TokenTree& tree, const primitives::TokenAddress& address);
void into_token(abi::TokenTree& tree, const TraderAddress& address);
void into_token(abi::TokenTree& tree, const StrategyIdHash& hash);
void into_token(abi::TokenTree& tree, const accounting::StrategyId& id);
void into_token(abi::TokenTree& tree, const ProductSymbol& symbol);
void into_token(abi::TokenTree& tree, const ReleaseHash& hash);
// The string token borrows `expr`'s text.
void into_token(abi::TokenTree& tree, const SpecsExpr& expr);
void into_token(abi::TokenTree& tree, OrderSide side);
void into_token(abi::TokenTree& tree, accounting::PositionSide side);
void into_token(abi::TokenTree& tree, const accounting::MarkPriceMetadata& metadata);
void into_token(abi::TokenTree& tree, const accounting::Balance& balance);
void into_token(abi::TokenTree& tree, const BookOrdinals& ordinals);

template <Record R>
void into_token(abi::TokenTree& tree, const R& record) {
  tree.open_tuple();
  for_each_field(record, [&](std::string_view, const auto& value) { into_token(tree, value); });
  tree.close();
}

// Messages of the token readers (mismatches of structure).
inline constexpr std::string_view kNotATuple = "Not a tuple";
inline constexpr std::string_view kNoTokenLeft = "No token left at this position";

// read_token reads a value of type T. The primary template reads records:
// a tuple whose members are read in field order, extra trailing members
// ignored. The field types have the specialisations declared below.
template <class T>
[[nodiscard]] Result<T> read_token(abi::TokenRef token) {
  static_assert(Record<T>, "read_token reads records and the field types declared here");
  if (token.kind() != abi::TokenKind::kTuple) return std::unexpected(Error::other(kNotATuple));
  abi::ChildReader members(token);
  T record{};
  std::optional<Error> failure;
  const auto read_field = [&](auto& field) {
    if (failure) return;
    std::optional<abi::TokenRef> member = members.next();
    if (!member) {
      failure = Error::other(kNoTokenLeft);
      return;
    }
    auto value = read_token<std::remove_cvref_t<decltype(field)>>(*member);
    if (!value) {
      failure = std::move(value.error());
      return;
    }
    field = std::move(*value);
  };
  std::apply([&](const auto&... field) { (read_field(record.*(field.member)), ...); }, T::kFields);
  if (failure) return std::unexpected(std::move(*failure));
  return record;
}

template <> Result<UnscaledI128> read_token<UnscaledI128>(abi::TokenRef token);
template <> Result<std::uint64_t> read_token<std::uint64_t>(abi::TokenRef token);
template <> Result<bool> read_token<bool>(abi::TokenRef token);
template <>
Result<accounting::ReferralAddress> read_token<accounting::ReferralAddress>(abi::TokenRef token);
template <>
Result<primitives::TokenAddress> read_token<primitives::TokenAddress>(abi::TokenRef token);
template <> Result<TraderAddress> read_token<TraderAddress>(abi::TokenRef token);
template <> Result<StrategyIdHash> read_token<StrategyIdHash>(abi::TokenRef token);
template <>
Result<accounting::StrategyId> read_token<accounting::StrategyId>(abi::TokenRef token);
template <> Result<ProductSymbol> read_token<ProductSymbol>(abi::TokenRef token);
template <> Result<ReleaseHash> read_token<ReleaseHash>(abi::TokenRef token);
template <> Result<SpecsExpr> read_token<SpecsExpr>(abi::TokenRef token);
template <> Result<OrderSide> read_token<OrderSide>(abi::TokenRef token);
template <>
Result<accounting::PositionSide> read_token<accounting::PositionSide>(abi::TokenRef token);
template <>
Result<accounting::MarkPriceMetadata> read_token<accounting::MarkPriceMetadata>(
    abi::TokenRef token);
template <> Result<accounting::Balance> read_token<accounting::Balance>(abi::TokenRef token);
template <> Result<BookOrdinals> read_token<BookOrdinals>(abi::TokenRef token);

}  // namespace zol::items

#include "items/leaf_codec.h"

#include <array>

#include "base/internal_error.h"
#include "base/keccak.h"
#include "primitives/abi_rules.h"

namespace zol::items {

using abi::ParamType;
using abi::TokenKind;
using abi::TokenRef;
using abi::TokenTree;

void value_into_token(TokenTree& tree, const accounting::InsuranceFund& fund) {
  into_token(tree, fund.inner);
}
void value_into_token(TokenTree& tree, const Signer& signer) { into_token(tree, signer.inner); }
void value_into_token(TokenTree& tree, const Specs& specs) { into_token(tree, specs.inner); }

void item_into_token(TokenTree& tree, const Item& item) {
  std::visit(
      [&](const auto& record) {
        using R = std::remove_cvref_t<decltype(record)>;
        if constexpr (std::is_same_v<R, Empty>) {
          tree.open_tuple();
          tree.add_uint(std::uint64_t{0});
          tree.close();
        } else {
          item_into_token(tree, record);
        }
      },
      item.inner);
}

std::vector<std::uint8_t> abi_encoded_value(const Item& item) {
  if (std::holds_alternative<Empty>(item.inner)) return {};
  TokenTree tree;
  item_into_token(tree, item);
  return abi::encode(tree.root());
}

H256 leaf_of_tokens(const TokenTree& tree) {
  // Every item but a long specification text or a large ordinal map fits.
  constexpr std::size_t kStackBytes = 1024;
  const TokenRef root = tree.root();
  const std::size_t size = abi::encoded_size(root);
  Digest256 digest;
  if (size <= kStackBytes) {
    std::array<std::uint8_t, kStackBytes> buffer;
    abi::encode_into(root, std::span(buffer).first(size));
    digest = keccak256(std::span(buffer).first(size));
  } else {
    const std::vector<std::uint8_t> bytes = abi::encode(root);
    digest = keccak256(bytes);
  }
  return H256{digest};
}

H256 leaf_value(const Item& item) {
  if (std::holds_alternative<Empty>(item.inner)) return H256::zero();
  TokenTree tree;
  item_into_token(tree, item);
  return leaf_of_tokens(tree);
}

// --- decoding --------------------------------------------------------------

namespace {

template <class R>
Result<Item> value_from_token(TokenRef value) {
  Result<R> record = read_token<R>(value);
  if (!record) return std::unexpected(record.error());
  return as_item(std::move(*record));
}

template <>
Result<Item> value_from_token<accounting::InsuranceFund>(TokenRef value) {
  Result<accounting::Balance> balance = read_token<accounting::Balance>(value);
  if (!balance) return std::unexpected(balance.error());
  return as_item(accounting::InsuranceFund{std::move(*balance)});
}

template <>
Result<Item> value_from_token<Signer>(TokenRef value) {
  Result<ReleaseHash> hash = read_token<ReleaseHash>(value);
  if (!hash) return std::unexpected(hash.error());
  return as_item(Signer{*hash});
}

template <>
Result<Item> value_from_token<Specs>(TokenRef value) {
  Result<SpecsExpr> expr = read_token<SpecsExpr>(value);
  if (!expr) return std::unexpected(expr.error());
  return as_item(Specs{std::move(*expr)});
}

template <>
Result<Item> value_from_token<TradableProduct>(TokenRef) {
  return as_item(TradableProduct{});
}

template <>
Result<Item> value_from_token<Empty>(TokenRef) {
  return Item{};
}

// One converter per kind, indexed by discriminant.
using ValueReader = Result<Item> (*)(TokenRef);
template <std::size_t... I>
constexpr std::array<ValueReader, kItemKindCount> make_readers(std::index_sequence<I...>) {
  return {&value_from_token<std::variant_alternative_t<I, ItemValue>>...};
}
constexpr auto kValueReaders = make_readers(std::make_index_sequence<kItemKindCount>{});

}  // namespace

Result<Item> item_from_token(TokenRef token) {
  if (token.kind() != TokenKind::kTuple) return std::unexpected(Error::other(kNotATuple));
  if (token.child_count() == 0)
    return std::unexpected(Error::other(primitives::abi::kEmptyTokenStream));
  const TokenRef kind_word = token.first_child();
  if (kind_word.kind() != TokenKind::kUint)
    return std::unexpected(Error::other("Expected `u64`, got " + abi::debug_form(kind_word)));
  const std::uint64_t kind = primitives::abi::uint_word_to_u64(kind_word.token().word);
  if (kind >= kItemKindCount)
    return std::unexpected(Error::other(primitives::abi::kDiscriminantOutOfBounds));
  if (kind == 0) return Item{};
  if (token.child_count() < 2) return std::unexpected(Error::other(kNoTokenLeft));
  return kValueReaders[kind](kind_word.next_sibling());
}

namespace {

using Schemas = std::vector<ParamType>;

ParamType balance_type() {
  return ParamType::tuple(
      {ParamType::array(ParamType::address()), ParamType::array(ParamType::uint(128))});
}

// The value schemas of each kind, in the order they are tried.
std::array<Schemas, kItemKindCount> value_schemas() {
  using P = ParamType;
  const P u128 = P::uint(128), u64 = P::uint(64), u256 = P::uint(256);
  std::array<Schemas, kItemKindCount> t;
  t[1] = {P::tuple({u128, u128, P::address(), P::boolean()})};
  t[2] = {P::tuple({P::fixed_bytes(32), balance_type(), balance_type(), u64, P::boolean()})};
  t[3] = {P::tuple({P::tuple({P::uint(8)}), u128, u128})};
  t[4] = {P::tuple({P::tuple({P::uint(8)}), u128, u128, P::fixed_bytes(21), P::fixed_bytes(32),
                    u64, u64})};
  t[5] = {P::tuple({u128, P::tuple({u256, u256}), u256, u256}),
          P::tuple({u128, P::tuple({u256, u256, u256}), u256, u256})};
  t[6] = {balance_type()};
  t[7] = {P::tuple({u128, u128})};
  t[8] = {P::fixed_bytes(32)};
  t[9] = {P::string()};
  t[10] = {P::tuple({balance_type(), balance_type()})};
  t[11] = {P::tuple({u128, P::tuple({P::array(P::fixed_bytes(32)), P::array(u64)})})};
  t[12] = {P::tuple({})};
  return t;
}

// The table of (uint256, schema) types: built by the first call, under the
// compiler's one-time initialisation guard, and only read afterwards.
// Building it raises no diagnostic event, so no event waits on that guard.
const std::array<Schemas, kItemKindCount>& schema_table() {
  static const std::array<Schemas, kItemKindCount> table = [] {
    std::array<Schemas, kItemKindCount> wrapped;
    std::array<Schemas, kItemKindCount> values = value_schemas();
    for (std::size_t kind = 1; kind < kItemKindCount; ++kind) {
      for (ParamType& schema : values[kind]) {
        ParamType item = ParamType::tuple({ParamType::uint(256), std::move(schema)});
        abi::check_param_type(item);
        wrapped[kind].push_back(std::move(item));
      }
    }
    return wrapped;
  }();
  return table;
}

}  // namespace

std::span<const ParamType> decode_schemas(ItemKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  internal_check(index < kItemKindCount, "item kinds are 0 to 12");
  return schema_table()[index];
}

Result<Item> abi_decode_value_into_item(ItemKind kind, std::span<const std::uint8_t> bytes) {
  if (kind == ItemKind::kEmpty) {
    if (bytes.empty()) return Item{};
    return std::unexpected(
        Error::other("invalid abi representation: empty schema but non-empty value"));
  }
  TokenTree tokens;
  for (const ParamType& schema : decode_schemas(kind)) {
    tokens.clear();
    if (!abi::decode_into(schema, bytes, tokens)) continue;
    Result<Item> item = item_from_token(tokens.root());
    if (item) return item;
  }
  return std::unexpected(Error::other("invalid abi representation: all schemas failed"));
}

}  // namespace zol::items

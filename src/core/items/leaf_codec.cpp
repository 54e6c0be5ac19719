#include "items/leaf_codec.h"

#include <array>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "abi/schema_text.h"
#include "base/internal_error.h"
#include "base/keccak.h"
#include "items/token_form.h"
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
      [&](const auto& held) {
        const auto& record = unboxed(held);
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

void value_words(std::span<const Item* const> items, std::span<H256> words) {
  internal_check(items.size() <= kKeccakBatch && words.size() == items.size(),
                 "one word per item, at most a Keccak batch");
  // Each item that is not Empty and whose encoding fits is encoded into a
  // row of its own; the rest take the one-item path.
  constexpr std::size_t kRowBytes = 512;
  std::array<std::array<std::uint8_t, kRowBytes>, kKeccakBatch> rows;
  std::array<std::size_t, kKeccakBatch> lengths{};
  std::array<bool, kKeccakBatch> encoded{};
  TokenTree tree;  // one for the batch: its storage grows once
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (std::holds_alternative<Empty>(items[i]->inner)) {
      words[i] = H256::zero();
      continue;
    }
    tree.clear();
    item_into_token(tree, *items[i]);
    lengths[i] = abi::encoded_size(tree.root());
    if (lengths[i] > kRowBytes) {
      words[i] = leaf_of_tokens(tree);
      continue;
    }
    abi::encode_into(tree.root(), std::span(rows[i]).first(lengths[i]));
    encoded[i] = true;
  }
  // Encodings of one length are hashed together.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!encoded[i]) continue;
    const std::uint8_t* data[kKeccakBatch];
    Digest256* out[kKeccakBatch];
    std::size_t count = 0;
    for (std::size_t j = i; j < items.size(); ++j) {
      if (!encoded[j] || lengths[j] != lengths[i]) continue;
      encoded[j] = false;
      data[count] = rows[j].data();
      out[count++] = &words[j].bytes;
    }
    keccak256_batch(count, data, lengths[i], out);
  }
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
  return {&value_from_token<ItemRecordAt<I>>...};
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

// The decoding schemas of one kind, in the order they are tried.
class SchemaRow {
 public:
  template <class... Text>
  constexpr SchemaRow(Text... texts) : texts_{std::string_view(texts)...}, count_(sizeof...(Text)) {
    static_assert(sizeof...(Text) <= kMaxSchemasPerKind);
  }
  constexpr std::span<const std::string_view> texts() const { return {texts_.data(), count_}; }

 private:
  static constexpr std::size_t kMaxSchemasPerKind = 2;
  // Entries past count_ are never read: GCC 12 rejects reading them during
  // constant evaluation.
  std::array<std::string_view, kMaxSchemasPerKind> texts_;
  std::size_t count_;
};

// The value schemas of each kind, indexed by kind; kind 0 has none. The
// declared widths are informational (the decoder reads every integer word
// whole). Each row must cover the token form of its kind's value
// (items/token_form.h), which is checked below when this file compiles: a
// field added to a record without its schema does not build.
constexpr std::array<SchemaRow, kItemKindCount> kValueSchemas = {
    SchemaRow(),                                                                // Empty
    SchemaRow("(uint128, uint128, address, bool)"),                             // Trader
    // Strategy
    SchemaRow("(bytes32, (address[], uint128[]), (address[], uint128[]), uint64, bool)"),
    SchemaRow("((uint8), uint128, uint128)"),                                   // Position
    SchemaRow("((uint8), uint128, uint128, bytes21, bytes32, uint64, uint64)"),  // BookOrder
    SchemaRow("(uint128, (uint256, uint256), uint256, uint256)",                // Price: Ema,
              "(uint128, (uint256, uint256, uint256), uint256, uint256)"),      // Average
    SchemaRow("(address[], uint128[])"),                                        // InsuranceFund
    SchemaRow("(uint128, uint128)"),                                            // Stats
    SchemaRow("bytes32"),                                                       // Signer
    SchemaRow("string"),                                                        // Specs
    SchemaRow("((address[], uint128[]), (address[], uint128[]))"),  // InsuranceFundContribution
    SchemaRow("(uint128, (bytes32[], uint64[]))"),                              // EpochMetadata
    SchemaRow("()"),                                                            // TradableProduct
};

// The token form of each kind's value, as value_into_token writes it; the
// Empty item is never decoded through a schema.
template <class V>
constexpr std::size_t value_alternatives() {
  return alternatives(FormOf<V>{});
}
template <>
constexpr std::size_t value_alternatives<Empty>() {
  return 0;
}
template <class V>
constexpr bool value_covers(FormCheck& c) {
  return covers(c, FormOf<V>{});
}
template <>
constexpr bool value_covers<Empty>(FormCheck&) {
  return false;
}
template <>
constexpr bool value_covers<accounting::InsuranceFund>(FormCheck& c) {
  return covers(c, FormOf<accounting::Balance>{});
}
template <>
constexpr bool value_covers<Signer>(FormCheck& c) {
  return covers(c, FormOf<ReleaseHash>{});
}
template <>
constexpr bool value_covers<Specs>(FormCheck& c) {
  return covers(c, FormOf<SpecsExpr>{});
}

// A row covers a value when it lists one schema per alternative of the
// value's form, in order, and nothing else.
template <class V>
constexpr bool row_covers(const SchemaRow& row) {
  const std::span<const std::string_view> texts = row.texts();
  if (texts.size() != value_alternatives<V>()) return false;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    FormCheck check{abi::SchemaText(texts[i]), i};
    if (!value_covers<V>(check) || !check.text.at_end()) return false;
  }
  return true;
}

// One instantiation per kind, so that a failure names the kind's index.
template <std::size_t Kind>
struct SchemaRowCheck {
  static_assert(row_covers<ItemRecordAt<Kind>>(kValueSchemas[Kind]),
                "a row of kValueSchemas does not cover the fields of its kind's record");
  static constexpr bool kChecked = true;
};
static_assert([]<std::size_t... Kind>(std::index_sequence<Kind...>) {
  return (SchemaRowCheck<Kind>::kChecked && ...);
}(std::make_index_sequence<kItemKindCount>{}));

using Schemas = std::vector<ParamType>;

// The table of (uint256, schema) types: built by the first call, under the
// compiler's one-time initialisation guard, and only read afterwards.
// Building it raises no diagnostic event, so no event waits on that guard.
const std::array<Schemas, kItemKindCount>& schema_table() {
  static const std::array<Schemas, kItemKindCount> table = [] {
    std::array<Schemas, kItemKindCount> wrapped;
    for (std::size_t kind = 1; kind < kItemKindCount; ++kind) {
      for (std::string_view text : kValueSchemas[kind].texts()) {
        ParamType item =
            ParamType::tuple({ParamType::uint(256), abi::parse_param_type(text)});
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

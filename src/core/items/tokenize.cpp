/*
 * Turns each field type of the item records into ABI tokens appended to a TokenTree, and reads
 * those tokens back after decoding. The into_token overloads write a fixed shape: scalars as
 * single words, the two enumerations as one-member tuples of their discriminant, the mark-price
 * variant as a tuple led by its index, and maps as a tuple of a key array and a value array. The
 * read_token specialisations check each token's kind and mostly report a mismatch as an `Other`
 * error, so the leaf decoder can reject one schema and try the next. Map readers go through
 * read_pairs, and round trips rely on each reader accepting exactly the shape its writer emits.
 */
#include "items/tokenize.h"

#include <algorithm>

#include "base/internal_error.h"
#include "base/utf8.h"
#include "keys/strategy_id_hash.h"
#include "primitives/abi_rules.h"
#include "primitives/short_text.h"

namespace zol::items {

using abi::TokenKind;
using abi::TokenRef;
using abi::TokenTree;
using abi::Word;

// --- into_token ------------------------------------------------------------

void into_token(TokenTree& tree, UnscaledI128 amount) {
  // The amount is written as the uint word that decimal::to_abi_word makes from its i128 value, so
  // how a negative amount looks in the word is decided there.
  tree.add_uint(decimal::to_abi_word(decimal::to_i128(amount)));
}

void into_token(TokenTree& tree, std::uint64_t value) { tree.add_uint(value); }

void into_token(TokenTree& tree, bool value) { tree.add_bool(value); }

// Both address types go out as address tokens, which address_bytes reads back from the last 20
// bytes of the word.
void into_token(TokenTree& tree, const accounting::ReferralAddress& address) {
  tree.add_address(address.bytes);
}

void into_token(TokenTree& tree, const primitives::TokenAddress& address) {
  tree.add_address(address.bytes);
}

void into_token(TokenTree& tree, const TraderAddress& address) {
  tree.add_fixed_bytes(address.bytes);
}

// The hash is turned into its 32-byte word first; strategy_id_hash_from_word is the reverse on
// reading.
void into_token(TokenTree& tree, const StrategyIdHash& hash) {
  tree.add_fixed_bytes(keys::to_word(hash).bytes);
}

void into_token(TokenTree& tree, const accounting::StrategyId& id) {
  tree.add_fixed_bytes(id.inner.bytes);
}

// The symbol is written as its short-text bytes; the reader needs a bytes32 token and rebuilds the
// symbol with product_symbol_from_word.
void into_token(TokenTree& tree, const ProductSymbol& symbol) {
  tree.add_fixed_bytes(primitives::product_symbol_short_text(symbol).bytes);
}

void into_token(TokenTree& tree, const ReleaseHash& hash) { tree.add_fixed_bytes(hash.inner.bytes); }

void into_token(TokenTree& tree, const SpecsExpr& expr) {
  // The string token points at expr.text's bytes, so the record must outlive any encoding of this
  // tree.
  tree.add_string({reinterpret_cast<const std::uint8_t*>(expr.text.data()), expr.text.size()});
}

// The side becomes the tuple (discriminant); enum_discriminant reads it back and read_token
// accepts 0 and 1.
void into_token(TokenTree& tree, OrderSide side) {
  tree.open_tuple();
  tree.add_uint(static_cast<std::uint64_t>(side));
  tree.close();
}

void into_token(TokenTree& tree, accounting::PositionSide side) {
  tree.open_tuple();
  tree.add_uint(static_cast<std::uint64_t>(side));
  tree.close();
}

// Ema gives (0, ema) and Average gives (1, accum, count); for example an Average with count 3
// gives (1, accum, 3). Every alternative other than Ema takes the Average branch.
void into_token(TokenTree& tree, const accounting::MarkPriceMetadata& metadata) {
  tree.open_tuple();
  tree.add_uint(static_cast<std::uint64_t>(metadata.index()));
  if (const auto* ema = std::get_if<accounting::Ema>(&metadata)) {
    into_token(tree, ema->ema);
  } else {
    const auto& average = std::get<accounting::Average>(metadata);
    into_token(tree, average.accum);
    into_token(tree, average.count);
  }
  tree.close();
}

// Both loops walk the same entries in the same order, so index i of the address array and index i
// of the amount array form one pair.
void into_token(TokenTree& tree, const accounting::Balance& balance) {
  tree.open_tuple();
  tree.open_array();
  for (const accounting::BalanceEntry& entry : balance.entries()) into_token(tree, entry.address);
  tree.close();
  tree.open_array();
  for (const accounting::BalanceEntry& entry : balance.entries()) into_token(tree, entry.amount);
  tree.close();
  tree.close();
}

void into_token(TokenTree& tree, const BookOrdinals& ordinals) {
  // The map is ordered by the packed symbol bytes, the order of the leaf.
  tree.open_tuple();
  // Keys go in the first array and ordinals in the second, both taken from one pass order over the
  // same map, so positions match.
  tree.open_array();
  for (const auto& [symbol, ordinal] : ordinals) into_token(tree, symbol);
  tree.close();
  tree.open_array();
  for (const auto& [symbol, ordinal] : ordinals) into_token(tree, ordinal);
  tree.close();
  tree.close();
}

// --- read_token ------------------------------------------------------------

namespace {

// The expected prefix is followed by the offending token's debug form, giving for example
// "Expected `u64`, got " plus that form.
Error token_mismatch(std::string_view expected, TokenRef token) {
  return Error::other(std::string(expected) + abi::debug_form(token));
}

// The 32 bytes of a bytes32 token.
Result<primitives::Bytes32> word32(TokenRef token) {
  const abi::Token& t = token.token();
  // Only a fixed-bytes token of exactly 32 bytes passes, so a bytes21 token is rejected here;
  // strategy hashes, strategy ids, symbols and release hashes all read through this.
  if (t.kind != TokenKind::kFixedBytes || t.fixed_size != 32)
    return std::unexpected(token_mismatch("Expected `H256`, got ", token));
  return primitives::Bytes32{t.word};
}

// The discriminant word of an enumeration tuple (first member).
Result<std::uint64_t> enum_discriminant(TokenRef token) {
  // These checks give the same errors as item_from_token's checks on the kind word, and the
  // discriminant goes through the same checked conversion.
  if (token.kind() != TokenKind::kTuple) return std::unexpected(Error::other(kNotATuple));
  if (token.child_count() == 0)
    return std::unexpected(Error::other(primitives::abi::kEmptyTokenStream));
  const TokenRef first = token.first_child();
  if (first.kind() != TokenKind::kUint)
    return std::unexpected(token_mismatch("Expected `u64`, got ", first));
  // Members after the discriminant are not looked at here; the MarkPriceMetadata reader reads them
  // itself.
  return primitives::abi::uint_word_to_u64(first.token().word);
}

// Pairs the two arrays of a map tuple up to the shorter one and hands each
// (key token, value token) pair to `add`, which returns an error to stop.
template <class Add>
Result<void> read_pairs(TokenRef token, Add&& add) {
  // A map must be a tuple of exactly two members, both arrays.
  if (token.kind() != TokenKind::kTuple || token.child_count() != 2)
    return std::unexpected(Error::other("Map in tuple of two"));
  const TokenRef keys = token.first_child();
  const TokenRef values = keys.next_sibling();
  if (keys.kind() != TokenKind::kArray || values.kind() != TokenKind::kArray)
    return std::unexpected(Error::other("Token array"));
  abi::ChildReader key_reader(keys);
  abi::ChildReader value_reader(values);
  for (;;) {
    std::optional<TokenRef> key = key_reader.next();
    std::optional<TokenRef> value = value_reader.next();
    if (!key || !value) return {};
    // An error from `add` stops at that pair; entries already added stay in the caller's
    // container, and each caller then returns only the error.
    Result<void> r = add(*key, *value);
    if (!r) return r;
  }
}

}  // namespace

template <>
Result<UnscaledI128> read_token<UnscaledI128>(TokenRef token) {
  if (token.kind() != TokenKind::kUint)
    return std::unexpected(Error::other("Token must convert into U256"));
  // Any uint token is accepted here; amount_from_abi_word decides what the word's value becomes.
  return decimal::amount_from_abi_word(token.token().word);
}

template <>
Result<std::uint64_t> read_token<std::uint64_t>(TokenRef token) {
  if (token.kind() != TokenKind::kUint)
    return std::unexpected(token_mismatch("Expected `u64`, got ", token));
  // The word is narrowed with uint_word_low_u64, not with the checked conversion that
  // enum_discriminant uses.
  return primitives::abi::uint_word_low_u64(token.token().word);
}

template <>
Result<bool> read_token<bool>(TokenRef token) {
  if (token.kind() != TokenKind::kBool)
    return std::unexpected(token_mismatch("Expected `bool`, got ", token));
  // Only the last byte decides the value: any non-zero value there reads as true.
  return token.token().word[31] != 0;
}

namespace {
Result<primitives::EthAddress> address_bytes(TokenRef token) {
  if (token.kind() != TokenKind::kAddress)
    return std::unexpected(primitives::abi::expected_address_error(abi::debug_form(token)));
  primitives::EthAddress out;
  // An address sits in the last 20 bytes of the word, after 12 leading bytes.
  std::copy_n(token.token().word.begin() + 12, 20, out.begin());
  return out;
}
}  // namespace

template <>
Result<accounting::ReferralAddress> read_token<accounting::ReferralAddress>(TokenRef token) {
  Result<primitives::EthAddress> bytes = address_bytes(token);
  if (!bytes) return std::unexpected(bytes.error());
  return accounting::ReferralAddress{*bytes};
}

template <>
Result<primitives::TokenAddress> read_token<primitives::TokenAddress>(TokenRef token) {
  Result<primitives::EthAddress> bytes = address_bytes(token);
  if (!bytes) return std::unexpected(bytes.error());
  return primitives::abi::token_address_from_address(*bytes);
}

template <>
Result<TraderAddress> read_token<TraderAddress>(TokenRef token) {
  const abi::Token& t = token.token();
  // Any fixed-bytes length passes this check; bytes21_from_fixed_bytes is given only the first
  // fixed_size bytes of the word and judges their length.
  if (t.kind != TokenKind::kFixedBytes)
    return std::unexpected(Error::other(primitives::abi::kExpectedFixedBytes));
  return primitives::abi::bytes21_from_fixed_bytes(std::span(t.word).first(t.fixed_size));
}

template <>
Result<StrategyIdHash> read_token<StrategyIdHash>(TokenRef token) {
  Result<primitives::Bytes32> word = word32(token);
  if (!word) return std::unexpected(word.error());
  return keys::strategy_id_hash_from_word(*word);
}

template <>
Result<accounting::StrategyId> read_token<accounting::StrategyId>(TokenRef token) {
  Result<primitives::Bytes32> word = word32(token);
  if (!word) return std::unexpected(word.error());
  return accounting::StrategyId{*word};
}

template <>
Result<ProductSymbol> read_token<ProductSymbol>(TokenRef token) {
  Result<primitives::Bytes32> word = word32(token);
  if (!word) return std::unexpected(word.error());
  return primitives::abi::product_symbol_from_word(*word);
}

template <>
Result<ReleaseHash> read_token<ReleaseHash>(TokenRef token) {
  Result<primitives::Bytes32> word = word32(token);
  if (!word) return std::unexpected(word.error());
  return ReleaseHash{primitives::Hash{word->bytes}};
}

template <>
Result<SpecsExpr> read_token<SpecsExpr>(TokenRef token) {
  if (token.kind() != TokenKind::kString)
    return std::unexpected(Error::other("Invalid specs expression"));
  // Stored texts come from Python str values, so they are copied whole;
  // other bytes are read the way the standard's decoders read them,
  // ill-formed sequences as U+FFFD.
  const std::span<const std::uint8_t> bytes = token.token().text;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // ASCII, the common case, needs no validation.
  if (is_ascii(text) || is_valid_utf8(text)) return SpecsExpr{std::string(text)};
  // An invalid byte such as 0xFF comes back as the three-byte U+FFFD, so encoding the result does
  // not reproduce the decoded bytes.
  return SpecsExpr{decode_utf8_lossy(bytes)};
}

template <>
Result<OrderSide> read_token<OrderSide>(TokenRef token) {
  Result<std::uint64_t> d = enum_discriminant(token);
  if (!d) return std::unexpected(d.error());
  // Only 0 and 1 are order sides; a discriminant of 2 or more gives "Discriminant out of bounds".
  if (*d > 1) return std::unexpected(Error::other(primitives::abi::kDiscriminantOutOfBounds));
  return static_cast<OrderSide>(*d);
}

template <>
Result<accounting::PositionSide> read_token<accounting::PositionSide>(TokenRef token) {
  Result<std::uint64_t> d = enum_discriminant(token);
  if (!d) return std::unexpected(d.error());
  // Position sides run from 0 to 2, one more value than order sides.
  if (*d > 2) return std::unexpected(Error::other(primitives::abi::kDiscriminantOutOfBounds));
  return static_cast<accounting::PositionSide>(*d);
}

template <>
Result<accounting::MarkPriceMetadata> read_token<accounting::MarkPriceMetadata>(TokenRef token) {
  Result<std::uint64_t> d = enum_discriminant(token);
  if (!d) return std::unexpected(d.error());
  if (*d > 1) return std::unexpected(Error::other(primitives::abi::kDiscriminantOutOfBounds));
  // The reader starts again at the tuple's first member, so the discriminant is skipped before the
  // amount is read.
  abi::ChildReader members(token);
  members.next();  // the discriminant
  std::optional<TokenRef> first = members.next();
  if (!first) return std::unexpected(Error::other(kNoTokenLeft));
  Result<UnscaledI128> amount = read_token<UnscaledI128>(*first);
  if (!amount) return std::unexpected(amount.error());
  // Ema needs one member after the discriminant; any further members are ignored.
  if (*d == 0) return accounting::MarkPriceMetadata(accounting::Ema{*amount});
  std::optional<TokenRef> second = members.next();
  if (!second) return std::unexpected(Error::other(kNoTokenLeft));
  Result<std::uint64_t> count = read_token<std::uint64_t>(*second);
  if (!count) return std::unexpected(count.error());
  return accounting::MarkPriceMetadata(accounting::Average{*amount, *count});
}

template <>
Result<accounting::Balance> read_token<accounting::Balance>(TokenRef token) {
  accounting::Balance balance;
  // Pairs are converted and assigned in array order; the first conversion error ends the read and
  // is returned.
  Result<void> r = read_pairs(token, [&](TokenRef key, TokenRef value) -> Result<void> {
    Result<primitives::TokenAddress> address = read_token<primitives::TokenAddress>(key);
    if (!address) return std::unexpected(address.error());
    Result<UnscaledI128> amount = read_token<UnscaledI128>(value);
    if (!amount) return std::unexpected(amount.error());
    balance.assign(*address, *amount);  // throws on a third distinct address
    return {};
  });
  if (!r) return std::unexpected(r.error());
  return balance;
}

template <>
Result<BookOrdinals> read_token<BookOrdinals>(TokenRef token) {
  BookOrdinals ordinals;
  Result<void> r = read_pairs(token, [&](TokenRef key, TokenRef value) -> Result<void> {
    Result<ProductSymbol> symbol = read_token<ProductSymbol>(key);
    if (!symbol) return std::unexpected(symbol.error());
    Result<std::uint64_t> ordinal = read_token<std::uint64_t>(value);
    if (!ordinal) return std::unexpected(ordinal.error());
    // Encoded maps come in ascending order, so each entry goes last: the
    // hint makes that one comparison instead of a search from the root.
    ordinals.insert_or_assign(ordinals.end(), *symbol, *ordinal);
    return {};
  });
  if (!r) return std::unexpected(r.error());
  return ordinals;
}

}  // namespace zol::items

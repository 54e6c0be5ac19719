// The leaf codec: every item's ABI encoding and its Keccak-256 digest, the
// leaf value that the verified state commits to, and the way back.
//
// The item token is the tuple (kind word, value): the value is the record's
// token (items/tokenize.h), except that an insurance fund is its balance
// itself, a signer its release hash, a specs item its text and a tradable
// product the empty tuple. It is encoded as one standard ABI value, so
// anyone checking a proof recomputes a leaf with a standard encoder:
//   Stats(1, 2.5)  ->  7 | 1000000 | 2500000             (three words)
//   Specs("abc")   ->  32 | 9 | 64 | 3 | "abc" zero-padded (five words)
// The Empty item encodes to nothing and its leaf value is the zero word.
//
// Decoding tries the schemas of the requested kind in order (the table is
// built once, on first use, and read without locking afterwards): the
// bytes are read as (uint256, schema) by the lenient decoder
// (abi/decode.h), then converted to an item; the first schema that passes
// both steps wins. The kind word in the bytes, not the requested kind,
// names the result's variant; a kind word of 0 gives Empty whatever
// follows. The schema table is written as the published ABI types and is
// checked against the records' field tables when it is compiled.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "abi/decode.h"
#include "abi/encode.h"
#include "abi/token.h"
#include "base/error.h"
#include "base/h256.h"
#include "items/item.h"
#include "items/tokenize.h"

namespace zol::items {

// value_into_token adds the value token of an item record.
void value_into_token(abi::TokenTree& tree, const accounting::InsuranceFund& fund);
void value_into_token(abi::TokenTree& tree, const Signer& signer);
void value_into_token(abi::TokenTree& tree, const Specs& specs);
template <Record R>
void value_into_token(abi::TokenTree& tree, const R& record) {
  into_token(tree, record);
}

// item_into_token builds the item token (kind, value) of a record. The tree
// may borrow from `record` (a specs text).
template <class R>
void item_into_token(abi::TokenTree& tree, const R& record) {
  tree.open_tuple();
  tree.add_uint(static_cast<std::uint64_t>(kKindOf<R>));
  value_into_token(tree, record);
  tree.close();
}

// item_into_token for an Item; Empty gives the one-word tuple (0).
void item_into_token(abi::TokenTree& tree, const Item& item);

// abi_encoded_value returns the encoding of the item token of `record`.
template <class R>
std::vector<std::uint8_t> abi_encoded_value(const R& record) {
  abi::TokenTree tree;
  item_into_token(tree, record);
  return abi::encode(tree.root());
}

// abi_encoded_value of an Item: empty for Empty.
std::vector<std::uint8_t> abi_encoded_value(const Item& item);

// leaf_of_tokens returns Keccak-256 of the encoding of `tree`'s root,
// encoded on the stack when it fits.
H256 leaf_of_tokens(const abi::TokenTree& tree);

// leaf_value returns Keccak-256 of the record's encoding.
template <class R>
H256 leaf_value(const R& record) {
  abi::TokenTree tree;
  item_into_token(tree, record);
  return leaf_of_tokens(tree);
}

// leaf_value of an Item: the zero word for Empty, otherwise Keccak-256 of
// its encoding. Never fails.
H256 leaf_value(const Item& item);

// value_word is the tree's value hook (smt/value.h): the leaf value.
inline H256 value_word(const Item& item) { return leaf_value(item); }

// value_words is the tree's hook for many values (smt/value.h): words[i] =
// leaf_value(*items[i]) for each i, at most kKeccakBatch items. Encodings
// of one length are hashed together (keccak256_batch), which a run of one
// record's leaves usually is.
void value_words(std::span<const Item* const> items, std::span<H256> words);

// item_from_token converts a decoded item token. Errors (`Other`, only ever
// used to reject a schema): "Not a tuple"; "Empty token stream";
// "Expected `u64`, got …" (kind word not an integer); "Discriminant out of
// bounds" (kind above 12); "No token left at this position" (no value);
// then the record's own. Throws InternalError "Integer overflow when
// casting to u64" for a kind word of 2^64 or more.
[[nodiscard]] Result<Item> item_from_token(abi::TokenRef token);

// decode_schemas returns the value schemas of `kind` in the order they are
// tried, each already wrapped as (uint256, schema); none for Empty.
std::span<const abi::ParamType> decode_schemas(ItemKind kind);

// abi_decode_value_into_item decodes `bytes` with the schemas of `kind`.
// Errors (`Other`): "invalid abi representation: empty schema but non-empty
// value" (kind Empty, non-empty bytes; empty bytes give Empty);
// "invalid abi representation: all schemas failed". May throw InternalError
// as item_from_token and read_token (tokenize.h) do.
[[nodiscard]] Result<Item> abi_decode_value_into_item(ItemKind kind,
                                                      std::span<const std::uint8_t> bytes);

}  // namespace zol::items

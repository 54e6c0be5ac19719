// ABI token trees: the values of the Ethereum contract ABI that leaf
// encodings are made of.
//
// A tree is built in preorder into one flat buffer: scalars are added where
// they stand, composites are opened, filled and closed. Closing a composite
// records its extent, whether its encoding has a tail and how many bytes
// that encoding takes, so the encoder never measures anything twice. Small
// trees (every item but very large ordinal maps) live entirely inside the
// TokenTree object: building one allocates nothing.
//
// Token kinds and their words:
//   address      20 bytes, right-aligned after 12 zero bytes
//   fixed bytes  n = 1..32 bytes, left-aligned, zero-padded
//   uint         a whole 32-byte big-endian word (widths are not enforced)
//   bool         a word holding 0 or 1
//   string       dynamic: a length word, then the bytes padded to 32
//   array        dynamic: a length word, then its elements as a tuple
//   tuple        its elements' heads, then the tails of the dynamic ones
//
// String tokens borrow their bytes: the record (when encoding) or the input
// (when decoding) must outlive the tree.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "absl/container/inlined_vector.h"

namespace zol::abi {

using Word = std::array<std::uint8_t, 32>;

enum class TokenKind : std::uint8_t { kAddress, kFixedBytes, kUint, kBool, kString, kArray, kTuple };

struct Token {
  TokenKind kind = TokenKind::kUint;
  std::uint8_t fixed_size = 0;  // kFixedBytes: the declared length, 1..32
  bool dynamic = false;         // strings, arrays and tuples holding either
  std::uint32_t children = 0;   // kArray, kTuple: number of direct children
  std::uint32_t extent = 1;     // tokens in this subtree, itself included
  std::uint64_t size = 32;      // bytes of its encoding: in place when static, the tail when dynamic
  Word word{};                  // kAddress, kFixedBytes, kUint, kBool
  std::span<const std::uint8_t> text;  // kString: borrowed bytes
};

// Deepest nesting a tree may have; item trees reach 4.
inline constexpr std::size_t kMaxTokenDepth = 8;

class TokenTree;

// TokenRef: one token of a tree, with navigation to its children. Valid as
// long as the tree is neither changed nor destroyed.
class TokenRef {
 public:
  TokenRef(const TokenTree& tree, std::uint32_t index) : tree_(&tree), index_(index) {}

  const Token& token() const;
  TokenKind kind() const { return token().kind; }
  std::uint32_t child_count() const { return token().children; }

  // first_child requires child_count() > 0; next_sibling requires a parent
  // with a child after this one.
  TokenRef first_child() const { return {*tree_, index_ + 1}; }
  TokenRef next_sibling() const { return {*tree_, index_ + token().extent}; }

 private:
  const TokenTree* tree_;  // borrowed
  std::uint32_t index_;
};

// ChildReader hands out the children of a composite token in order.
class ChildReader {
 public:
  explicit ChildReader(TokenRef parent)
      : next_(parent.first_child()), left_(parent.child_count()) {}

  // next returns the next child, or nullopt when none is left.
  std::optional<TokenRef> next() {
    if (left_ == 0) return std::nullopt;
    const TokenRef out = next_;
    if (--left_ != 0) next_ = next_.next_sibling();
    return out;
  }
  std::uint32_t remaining() const { return left_; }

 private:
  TokenRef next_;
  std::uint32_t left_;
};

class TokenTree {
 public:
  TokenTree() = default;
  // A tree can be copied; its string tokens keep borrowing the same bytes.

  void add_uint(const Word& word);
  void add_uint(std::uint64_t value);
  void add_bool(bool value);
  void add_address(std::span<const std::uint8_t, 20> address);
  // add_fixed_bytes requires 1 to 32 bytes.
  void add_fixed_bytes(std::span<const std::uint8_t> bytes);
  void add_string(std::span<const std::uint8_t> text);

  // open_tuple / open_array start a composite that the following tokens
  // fill until close(). Nesting deeper than kMaxTokenDepth, or closing with
  // nothing open, throws InternalError.
  void open_tuple();
  void open_array();
  void close();

  // root returns the first token; the tree must hold one complete value
  // (InternalError otherwise).
  TokenRef root() const;

  std::size_t token_count() const { return tokens_.size(); }

  // clear empties the tree, keeping its storage.
  void clear() {
    tokens_.clear();
    depth_ = 0;
  }
  const Token& at(std::uint32_t index) const { return tokens_[index]; }

 private:
  // push appends a default token of `kind` as the next child of the open
  // composite (or as the root) and returns it for the caller to fill.
  Token& push(TokenKind kind);
  void open(TokenKind kind);

  absl::InlinedVector<Token, 32> tokens_;
  std::array<std::uint32_t, kMaxTokenDepth> open_{};  // indices of the open composites
  std::size_t depth_ = 0;
};

inline const Token& TokenRef::token() const { return tree_->at(index_); }

// word_of_u64 returns the big-endian word holding `value`.
Word word_of_u64(std::uint64_t value);

// debug_form returns a short description of the token such as `Uint(7)`,
// `Bool(true)`, `Address(0x…)`, `FixedBytes([1, 2])`, `String("abc")`,
// `Array([…])` or `Tuple([…])`, cut after about 200 bytes. Only error
// messages use it.
std::string debug_form(TokenRef token);

}  // namespace zol::abi

/*
 * Builds token trees in one flat preorder buffer and prints them for error messages. push appends
 * each token as the next child of the innermost open composite, whose index sits on top of the
 * open_ stack. close derives a composite's extent, encoded size and dynamic flag from its
 * children, which are already closed. root returns a tree only when it holds one complete value,
 * and append_debug walks a tree recursively under a byte budget.
 */
#include "abi/token.h"

#include <algorithm>
#include <cstring>

#include "base/debug_format.h"
#include "base/hex.h"
#include "base/int128.h"
#include "base/internal_error.h"
#include "base/utf8.h"

namespace zol::abi {

Word word_of_u64(std::uint64_t value) {
  Word word{};
  // Byte i of value, counted from the least significant, lands at word[31 - i]. For example,
  // 0x0102 gives word[30] = 1 and word[31] = 2, with every other byte zero.
  for (std::size_t i = 0; i < 8; ++i) word[31 - i] = static_cast<std::uint8_t>(value >> (8 * i));
  return word;
}

Token& TokenTree::push(TokenKind kind) {
  // Only one token may sit at depth 0, so a second root value is an InternalError; below the root,
  // the parent's child count grows here.
  if (depth_ == 0) internal_check(tokens_.empty(), "a token tree holds one root value");
  else ++tokens_[open_[depth_ - 1]].children;
  // The returned reference holds only until the next push, since emplace_back may move the buffer;
  // every caller fills it at once.
  Token& token = tokens_.emplace_back();
  token.kind = kind;
  return token;
}

void TokenTree::add_uint(const Word& word) { push(TokenKind::kUint).word = word; }

void TokenTree::add_uint(std::uint64_t value) { add_uint(word_of_u64(value)); }

void TokenTree::add_bool(bool value) { push(TokenKind::kBool).word = word_of_u64(value ? 1 : 0); }

void TokenTree::add_address(std::span<const std::uint8_t, 20> address) {
  Token& token = push(TokenKind::kAddress);
  // Bytes 0..11 keep their zeros from the default word.
  std::copy(address.begin(), address.end(), token.word.begin() + 12);
}

void TokenTree::add_fixed_bytes(std::span<const std::uint8_t> bytes) {
  internal_check(!bytes.empty() && bytes.size() <= 32, "fixed bytes hold 1 to 32 bytes");
  Token& token = push(TokenKind::kFixedBytes);
  // The word's bytes after the given ones stay zero, which gives the left-aligned, zero-padded
  // form.
  token.fixed_size = static_cast<std::uint8_t>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), token.word.begin());
}

void TokenTree::add_string(std::span<const std::uint8_t> text) {
  Token& token = push(TokenKind::kString);
  token.dynamic = true;
  // The tail size is a length word plus the bytes rounded up to 32: 33 bytes give 32 + 64 = 96,
  // and empty text gives 32.
  token.size = 32 + (std::uint64_t(text.size()) + 31) / 32 * 32;
  token.text = text;
}

void TokenTree::open(TokenKind kind) {
  internal_check(depth_ < kMaxTokenDepth, "token trees nest at most kMaxTokenDepth deep");
  // The composite is pushed before depth_ grows, so it counts as a child of its parent rather than
  // of itself; close recomputes its size.
  push(kind).size = 0;
  open_[depth_++] = static_cast<std::uint32_t>(tokens_.size() - 1);
}

void TokenTree::open_tuple() { open(TokenKind::kTuple); }
void TokenTree::open_array() { open(TokenKind::kArray); }

void TokenTree::close() {
  internal_check(depth_ > 0, "close() matches an open composite");
  const std::uint32_t index = open_[--depth_];
  Token& node = tokens_[index];
  // Every token after index was added while this composite was open, so they all belong to its
  // subtree.
  node.extent = static_cast<std::uint32_t>(tokens_.size() - index);
  // A composite's encoding: a length word for arrays, then one head per
  // child (an offset word for a dynamic child, the child itself otherwise),
  // then the tails of the dynamic children.
  std::uint64_t size = node.kind == TokenKind::kArray ? 32 : 0;
  bool dynamic = node.kind == TokenKind::kArray;
  std::uint32_t child = index + 1;
  // Each child is already closed, so its extent is final and child += extent jumps a whole subtree
  // to the next sibling. Example: an array of two uints gives 32 + 32 + 32 = 96 and is dynamic; a
  // tuple (uint, string "abc") gives 32 + 32 + 64 = 128 and is dynamic through the string.
  for (std::uint32_t i = 0; i < node.children; ++i) {
    const Token& c = tokens_[child];
    size += c.dynamic ? 32 + c.size : c.size;
    dynamic = dynamic || c.dynamic;
    child += c.extent;
  }
  node.size = size;
  node.dynamic = dynamic;
}

TokenRef TokenTree::root() const {
  // A complete value means nothing is left open and the root's extent covers the whole buffer,
  // which is 1 for a lone scalar.
  internal_check(!tokens_.empty() && depth_ == 0 && tokens_[0].extent == tokens_.size(),
                 "the token tree holds one complete value");
  return TokenRef(*this, 0);
}

namespace {

// Appends the debug form of `token` to `out` while `out` is below the budget.
void append_debug(TokenRef token, std::string& out, std::size_t budget) {
  // The budget is checked only on entry, so the token that crosses it is written whole and out can
  // run past the budget by that much.
  if (out.size() > budget) return;
  const Token& t = token.token();
  switch (t.kind) {
    case TokenKind::kUint: {
      // When the upper 16 bytes are zero, the value fits in 128 bits and prints in decimal;
      // otherwise the full word prints in hex.
      const bool small = std::all_of(t.word.begin(), t.word.begin() + 16, [](auto b) { return b == 0; });
      if (small) {
        UInt128 v = 0;
        for (std::size_t i = 16; i < 32; ++i) v = v << 8 | t.word[i];
        out += "Uint(" + int128_text(v) + ")";
      } else {
        out += "Uint(0x" + hex_encode(t.word) + ")";
      }
      return;
    }
    case TokenKind::kBool: out += t.word[31] != 0 ? "Bool(true)" : "Bool(false)"; return;
    case TokenKind::kAddress:
      out += "Address(0x" + hex_encode(std::span(t.word).subspan(12)) + ")";
      return;
    case TokenKind::kFixedBytes: {
      out += "FixedBytes([";
      for (std::size_t i = 0; i < t.fixed_size; ++i) {
        if (i != 0) out += ", ";
        out += std::to_string(t.word[i]);
      }
      out += "])";
      return;
    }
    case TokenKind::kString: {
      // At most budget bytes of the text are shown, and invalid UTF-8 is decoded lossily.
      const auto shown = t.text.first(std::min<std::size_t>(t.text.size(), budget));
      out += "String(" + debug_quote(decode_utf8_lossy(shown)) + ")";
      return;
    }
    case TokenKind::kArray:
    case TokenKind::kTuple: {
      out += t.kind == TokenKind::kArray ? "Array([" : "Tuple([";
      ChildReader children(token);
      bool first = true;
      while (auto child = children.next()) {
        // Once past the budget, the remaining children are dropped, but the closing "])" is still
        // appended.
        if (out.size() > budget) break;
        if (!first) out += ", ";
        first = false;
        append_debug(*child, out, budget);
      }
      out += "])";
      return;
    }
  }
}

}  // namespace

std::string debug_form(TokenRef token) {
  std::string out;
  append_debug(token, out, 200);
  return out;
}

}  // namespace zol::abi

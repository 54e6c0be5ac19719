/*
 * Turns a closed token tree into standard ABI bytes, writing into a buffer whose length comes from
 * the sizes TokenTree::close stored. encode_into checks the buffer length, puts the offset word 32
 * before a dynamic root, and hands the value to write_value. write_value copies scalar words and
 * string tails, and passes arrays and tuples to write_sequence, which calls write_value again for
 * each child. The checks before and after writing tie the bytes written to encoded_size, so a
 * stored size that disagrees fails as InternalError.
 */
#include "abi/encode.h"

#include <algorithm>
#include <cstring>

#include "base/internal_error.h"

namespace zol::abi {
namespace {

// Writes value as one big-endian word and returns the position just after it.
std::uint8_t* write_u64(std::uint8_t* out, std::uint64_t value) {
  const Word word = word_of_u64(value);
  std::memcpy(out, word.data(), 32);
  return out + 32;
}

std::uint8_t* write_value(TokenRef value, std::uint8_t* out);

// Writes the children of a tuple or array: every head, then the tails of
// the dynamic children, offsets counted from the first head.
std::uint8_t* write_sequence(TokenRef parent, std::uint8_t* out) {
  // First pass: head_size counts the bytes of all heads, 32 for each dynamic child (its offset
  // word) and the whole encoding of each static one, so the first tail starts there. Example: a
  // tuple (uint, string "abc") has heads of 32 + 32 = 64, so the string's offset word is 64.
  std::uint64_t head_size = 0;
  {
    ChildReader children(parent);
    while (auto child = children.next())
      head_size += child->token().dynamic ? 32 : child->token().size;
  }
  std::uint64_t offset = head_size;
  std::uint8_t* p = out;
  {
    // Second pass writes the heads. Each offset advances by the previous dynamic child's tail
    // size, so the tails below must follow this same child order.
    ChildReader children(parent);
    while (auto child = children.next()) {
      if (child->token().dynamic) {
        p = write_u64(p, offset);
        offset += child->token().size;
      } else {
        p = write_value(*child, p);
      }
    }
  }
  // Third pass writes the tails of the dynamic children, in order.
  ChildReader children(parent);
  while (auto child = children.next())
    if (child->token().dynamic) p = write_value(*child, p);
  return p;
}

// Writes `value` where it stands: its words when static, its tail when
// dynamic. Recursion follows the tree, which is at most kMaxTokenDepth deep.
std::uint8_t* write_value(TokenRef value, std::uint8_t* out) {
  const Token& t = value.token();
  switch (t.kind) {
    case TokenKind::kAddress:
    case TokenKind::kFixedBytes:
    case TokenKind::kUint:
    case TokenKind::kBool:
      std::memcpy(out, t.word.data(), 32);
      return out + 32;
    case TokenKind::kString: {
      // The tail is a length word followed by the bytes zero-padded to a multiple of 32, and
      // t.size counts both. For "abc", size is 64, so padded is 32 and 29 zero bytes follow the
      // text.
      std::uint8_t* p = write_u64(out, t.text.size());
      // The copy is skipped on empty text, where the span's data pointer may be null; padded is
      // then 0 and nothing is written after the length word.
      if (!t.text.empty()) std::memcpy(p, t.text.data(), t.text.size());
      const std::size_t padded = static_cast<std::size_t>(t.size) - 32;
      std::memset(p + t.text.size(), 0, padded - t.text.size());
      return p + padded;
    }
    case TokenKind::kArray:
      // An array's tail is its element count as a word, then the elements laid out as a tuple.
      return write_sequence(value, write_u64(out, t.children));
    case TokenKind::kTuple:
      return write_sequence(value, out);
  }
  internal_failure("unknown token kind");
}

}  // namespace

std::size_t encoded_size(TokenRef value) {
  const Token& t = value.token();
  return static_cast<std::size_t>(t.dynamic ? 32 + t.size : t.size);
}

void encode_into(TokenRef value, std::span<std::uint8_t> out) {
  internal_check(out.size() == encoded_size(value), "the output holds the whole encoding");
  std::uint8_t* p = out.data();
  // A dynamic root is preceded by the offset word 32; these are the extra 32 bytes encoded_size
  // adds.
  if (value.token().dynamic) p = write_u64(p, 32);
  p = write_value(value, p);
  internal_check(p == out.data() + out.size(), "the encoding fills its computed size");
}

std::vector<std::uint8_t> encode(TokenRef value) {
  std::vector<std::uint8_t> out(encoded_size(value));
  encode_into(value, out);
  return out;
}

}  // namespace zol::abi

#include "abi/decode.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/internal_error.h"

namespace zol::abi {

bool is_dynamic(const ParamType& type) { return type.dynamic; }

std::size_t static_size(const ParamType& type) {
  internal_check(!type.dynamic, "static_size of a static type");
  return type.head;
}

namespace {

// The bytes a value of `type` takes in its parent's head.
std::size_t head_size(const ParamType& type) { return type.head; }

// The shape a type must record, computed from its components.
bool shape_matches(const ParamType& type) {
  switch (type.kind) {
    case ParamKind::kString:
    case ParamKind::kArray:
      return type.dynamic && type.head == 32;
    case ParamKind::kTuple: {
      bool dynamic = false;
      std::uint32_t size = 0;
      for (const ParamType& c : type.components) {
        dynamic = dynamic || c.dynamic;
        size += c.head;
      }
      return type.dynamic == dynamic && type.head == (dynamic ? 32u : size);
    }
    default:
      return !type.dynamic && type.head == 32;
  }
}

void check_param_type_at(const ParamType& type, std::size_t depth) {
  internal_check(depth < kMaxTokenDepth, "parameter types nest at most kMaxTokenDepth deep");
  internal_check(shape_matches(type), "a parameter type records its own shape");
  switch (type.kind) {
    case ParamKind::kFixedBytes:
      internal_check(type.width >= 1 && type.width <= 32, "fixed bytes hold 1 to 32 bytes");
      return;
    case ParamKind::kArray:
      internal_check(type.components.size() == 1, "an array has one element type");
      internal_check(head_size(type.components[0]) >= 32, "array elements take a word in place");
      check_param_type_at(type.components[0], depth + 1);
      return;
    case ParamKind::kTuple:
      for (const ParamType& c : type.components) check_param_type_at(c, depth + 1);
      return;
    default:
      return;
  }
}

Error abi_error(std::string text) { return Error(ErrorKind::kEthereumAbi, text); }

// zero_prefix tells whether the first 8 * n8 + tail bytes of a word are zero,
// reading whole 64-bit lanes (every word read passes through here).
bool zero_prefix(const std::uint8_t* word, std::size_t n8, std::size_t tail) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < n8; ++i) {
    std::uint64_t lane;
    std::memcpy(&lane, word + 8 * i, 8);
    bits |= lane;
  }
  for (std::size_t i = 8 * n8; i < 8 * n8 + tail; ++i) bits |= word[i];
  return bits == 0;
}

class Decoder {
 public:
  Decoder(std::span<const std::uint8_t> data, TokenTree& tree) : data_(data), tree_(tree) {}

  // Reads the members of a tuple (or the elements of an array) whose heads
  // start at `start`; offsets of dynamic members count from `start`.
  Result<void> sequence(std::span<const ParamType> types, std::size_t start) {
    std::size_t pos = start;
    for (const ParamType& type : types) {
      Result<void> r = member(type, start, pos);
      if (!r) return r;
      pos += head_size(type);
    }
    return {};
  }

  // Reads one member whose head is at `pos` in a sequence starting at `start`.
  Result<void> member(const ParamType& type, std::size_t start, std::size_t pos) {
    if (!is_dynamic(type)) return value(type, pos);
    Result<std::size_t> offset = small_word(pos);
    if (!offset) return std::unexpected(offset.error());
    // start <= size, so the subtraction cannot wrap.
    if (*offset > data_.size() - start)
      return std::unexpected(abi_error("Offset or length at byte " + std::to_string(pos) +
                                       " points past the end of the input"));
    return value(type, start + *offset);
  }

  // Reads a value placed at `at`.
  Result<void> value(const ParamType& type, std::size_t at) {
    switch (type.kind) {
      case ParamKind::kUint: {
        Result<const std::uint8_t*> w = word(at);
        if (!w) return std::unexpected(w.error());
        Word out;
        std::copy_n(*w, 32, out.begin());
        tree_.add_uint(out);
        return {};
      }
      case ParamKind::kBool: {
        Result<const std::uint8_t*> w = word(at);
        if (!w) return std::unexpected(w.error());
        if (!zero_prefix(*w, 3, 7))
          return std::unexpected(abi_error("Invalid boolean word at byte " + std::to_string(at)));
        tree_.add_bool((*w)[31] == 1);
        return {};
      }
      case ParamKind::kAddress: {
        Result<const std::uint8_t*> w = word(at);
        if (!w) return std::unexpected(w.error());
        tree_.add_address(std::span<const std::uint8_t, 20>(*w + 12, 20));
        return {};
      }
      case ParamKind::kFixedBytes: {
        Result<const std::uint8_t*> w = word(at);
        if (!w) return std::unexpected(w.error());
        tree_.add_fixed_bytes(std::span(*w, type.width));
        return {};
      }
      case ParamKind::kString: {
        Result<std::size_t> length = small_word(at);
        if (!length) return std::unexpected(length.error());
        const std::size_t body = at + 32;  // word() checked at + 32 <= size
        if (*length > data_.size() - body)
          return std::unexpected(abi_error("String at byte " + std::to_string(at) +
                                           " runs past the end of the input"));
        tree_.add_string(data_.subspan(body, *length));
        return {};
      }
      case ParamKind::kArray: {
        Result<std::size_t> length = small_word(at);
        if (!length) return std::unexpected(length.error());
        const ParamType& element = type.components[0];
        const std::size_t body = at + 32;
        // Each element takes at least one word of head (check_param_type),
        // so this bounds the tokens added by the bytes actually present.
        if (*length > (data_.size() - body) / head_size(element))
          return std::unexpected(abi_error("Array at byte " + std::to_string(at) +
                                           " has more elements than the input can hold"));
        tree_.open_array();
        std::size_t pos = body;
        for (std::size_t i = 0; i < *length; ++i) {
          Result<void> r = member(element, body, pos);
          if (!r) return r;
          pos += head_size(element);
        }
        tree_.close();
        return {};
      }
      case ParamKind::kTuple: {
        if (at > data_.size())
          return std::unexpected(abi_error("Offset or length at byte " + std::to_string(at) +
                                           " points past the end of the input"));
        tree_.open_tuple();
        Result<void> r = sequence(type.components, at);
        if (!r) return r;
        tree_.close();
        return {};
      }
    }
    internal_failure("unknown parameter kind");
  }

 private:
  // word returns the 32 bytes at `at`.
  Result<const std::uint8_t*> word(std::size_t at) const {
    if (at > data_.size() || data_.size() - at < 32)
      return std::unexpected(
          abi_error("Buffer too short to read a word at byte " + std::to_string(at)));
    return data_.data() + at;
  }

  // small_word returns the word at `at` as an offset or length: it must fit
  // in 64 bits and be at most the input's size (no larger one can point
  // into the input).
  Result<std::size_t> small_word(std::size_t at) const {
    Result<const std::uint8_t*> w = word(at);
    if (!w) return std::unexpected(w.error());
    if (!zero_prefix(*w, 3, 0))
      return std::unexpected(abi_error("Offset or length word does not fit in 64 bits at byte " +
                                       std::to_string(at)));
    std::uint64_t v = 0;
    for (std::size_t i = 24; i < 32; ++i) v = v << 8 | (*w)[i];
    if (v > data_.size())
      return std::unexpected(abi_error("Offset or length at byte " + std::to_string(at) +
                                       " points past the end of the input"));
    return static_cast<std::size_t>(v);
  }

  std::span<const std::uint8_t> data_;  // borrowed input
  TokenTree& tree_;                     // borrowed output
};

}  // namespace

void check_param_type(const ParamType& type) { check_param_type_at(type, 0); }

Result<void> decode_into(const ParamType& type, std::span<const std::uint8_t> data,
                         TokenTree& tree) {
  internal_check(tree.token_count() == 0, "decoding starts from an empty tree");
  Decoder decoder(data, tree);
  Result<void> r = decoder.member(type, 0, 0);
  if (!r) tree.clear();
  return r;
}

Result<TokenTree> decode(const ParamType& type, std::span<const std::uint8_t> data) {
  TokenTree tree;
  Result<void> r = decode_into(type, data, tree);
  if (!r) return std::unexpected(r.error());
  return tree;
}

}  // namespace zol::abi

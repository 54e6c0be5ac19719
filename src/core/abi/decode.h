// The ABI decoder: bytes read back into a token tree against a parameter
// type, with lenient word rules.
//
// Lenient rules (those of the standard's reference decoders in lenient
// mode): an integer word is read whole whatever width the type declares;
// an address is the last 20 bytes of its word and fixed bytes the first n,
// the rest of those words unexamined; a boolean word must have zeros in its
// first 31 bytes and is true when its last byte is 1 (false for any other
// last byte); a string needs no padding after its bytes; bytes after the
// value are ignored.
//
// Untrusted input: every offset and length is checked against the input
// before use, without overflow, and an array length is checked against the
// bytes its elements' heads would need before anything is added, so no
// length field can make the decoder allocate more than the input could
// hold. Recursion follows the parameter type (ours, a few levels deep),
// never the input.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "abi/token.h"
#include "base/error.h"

namespace zol::abi {

enum class ParamKind : std::uint8_t { kAddress, kFixedBytes, kUint, kBool, kString, kArray, kTuple };

// ParamType: an ABI type, built by the factories below. `width` is the
// declared bit width of a uint (informational) or the byte length (1..32)
// of fixed bytes; `components` are a tuple's members or, for an array, its
// one element type. The factories also record whether the type is dynamic
// and how many bytes it takes in its parent's head, so decoding never walks
// a type twice.
struct ParamType {
  ParamKind kind = ParamKind::kUint;
  std::uint16_t width = 256;
  std::vector<ParamType> components;
  bool dynamic = false;     // a string, an array, or a tuple holding either
  std::uint32_t head = 32;  // bytes in the parent's head: 32 when dynamic

  static ParamType uint(std::uint16_t bits) { return {ParamKind::kUint, bits, {}, false, 32}; }
  static ParamType address() { return {ParamKind::kAddress, 20, {}, false, 32}; }
  static ParamType boolean() { return {ParamKind::kBool, 8, {}, false, 32}; }
  static ParamType fixed_bytes(std::uint16_t n) { return {ParamKind::kFixedBytes, n, {}, false, 32}; }
  static ParamType string() { return {ParamKind::kString, 0, {}, true, 32}; }
  static ParamType array(ParamType element) {
    return {ParamKind::kArray, 0, {std::move(element)}, true, 32};
  }
  static ParamType tuple(std::vector<ParamType> members) {
    bool dynamic = false;
    std::uint32_t size = 0;
    for (const ParamType& m : members) {
      dynamic = dynamic || m.dynamic;
      size += m.head;
    }
    return {ParamKind::kTuple, 0, std::move(members), dynamic, dynamic ? 32u : size};
  }
};

// is_dynamic is true for strings, arrays and tuples holding either.
bool is_dynamic(const ParamType& type);

// static_size returns the bytes a static type occupies in place (0 for the
// empty tuple); InternalError for a dynamic type.
std::size_t static_size(const ParamType& type);

// check_param_type throws InternalError unless `type` nests at most
// kMaxTokenDepth deep, its fixed bytes hold 1 to 32 bytes, every array
// element takes at least one word in place (so a length is bounded by the
// input) and its recorded shape matches its components. Schemas are checked
// once, when built.
void check_param_type(const ParamType& type);

// decode reads `data` as one value of `type`, encoded as a single argument
// (a dynamic value starts with its offset). The tree's string tokens borrow
// `data`. Errors (`EthereumAbi`), for the first fault met:
//   "Buffer too short to read a word at byte P"
//   "Offset or length word does not fit in 64 bits at byte P"
//   "Offset or length at byte P points past the end of the input"
//   "Array at byte P has more elements than the input can hold"
//   "String at byte P runs past the end of the input"
//   "Invalid boolean word at byte P"
// `type` must have passed check_param_type.
[[nodiscard]] Result<TokenTree> decode(const ParamType& type, std::span<const std::uint8_t> data);

// decode_into is decode writing into `tree`, which must be empty; the hot
// path uses it to keep the tree's inline storage in place. On failure the
// tree is left empty.
[[nodiscard]] Result<void> decode_into(const ParamType& type, std::span<const std::uint8_t> data,
                                       TokenTree& tree);

}  // namespace zol::abi

/*
 * Runs a compiled proof program as a stack machine over the sorted leaves, and turns its faults
 * into readable text. A leaf instruction pushes the next leaf's hash, a proof instruction merges
 * the top entry with a sibling word carried in the program, and a hash instruction merges the two
 * top entries as left and right siblings. Each entry records the lowest height at which it may
 * next merge, so the merges of an entry must climb. A run succeeds only when every leaf is used
 * and exactly one entry, whose word is the root, remains.
 */
#include "smt/proof_verifier.h"

#include <array>
#include <cstdio>
#include <vector>

#include "base/internal_error.h"
#include "smt/compile.h"
#include "smt/hashing.h"

namespace zol::smt {

namespace {

// Indexed by the numeric ProofFault value, so the entries must stay in the enum's order.
constexpr std::array<const char*, 8> kFaultTexts = {
    "unknown instruction",
    "truncated operand of instruction",
    "stack underflow",
    "leaves exhausted",
    "merge height not above the entry's last merge",
    "merge of non-siblings",
    "leaves left over",
    "more than one entry left",
};

// Five characters hold "0x", two hex digits and the terminator, for example 0x0a.
std::string hex_byte(std::uint8_t byte) {
  std::array<char, 5> text{};
  std::snprintf(text.data(), text.size(), "0x%02x", byte);
  return text.data();
}

// A stack entry: the node's position and word, and the lowest height at
// which it may still be merged (0 for a leaf; one above its last merge).
struct Entry {
  H256 position;
  H256 node;
  std::uint16_t level;
};

}  // namespace

// Only the two decoding faults name the offending opcode byte; an unknown 0x07 at offset 3 reads
// "unknown instruction 0x07 at byte 3".
std::string message(const ProofProgramError& error) {
  std::string text = kFaultTexts[static_cast<std::size_t>(error.fault)];
  if (error.fault == ProofFault::kUnknownInstruction ||
      error.fault == ProofFault::kTruncatedOperand)
    text.append(" ").append(hex_byte(error.byte));
  return text.append(" at byte ").append(std::to_string(error.offset));
}

std::expected<H256, ProofProgramError> run_proof(std::span<const std::uint8_t> program,
                                                 std::span<const std::pair<H256, H256>> sorted_leaves) {
  internal_check(!program.empty(), "a proof program to run is not empty");
  std::vector<Entry> stack;
  stack.reserve(sorted_leaves.size());
  std::size_t next_leaf = 0;
  std::size_t pc = 0;
  const auto fail = [&](ProofFault fault, std::uint8_t byte = 0) {
    return std::unexpected(ProofProgramError{fault, pc, byte});
  };
  while (pc < program.size()) {
    const std::uint8_t op = program[pc];
    if (op == kOpLeaf) {
      if (next_leaf == sorted_leaves.size()) return fail(ProofFault::kLeavesExhausted);
      const auto& [key, value_word] = sorted_leaves[next_leaf++];
      stack.push_back({key, hash_leaf(key, value_word), 0});
      pc += 1;
    } else if (op == kOpProof) {
      // The opcode, the height byte and a 32-byte sibling word make 34 bytes.
      if (program.size() - pc < 34) return fail(ProofFault::kTruncatedOperand, op);
      if (stack.empty()) return fail(ProofFault::kStackUnderflow);
      const std::uint8_t h = program[pc + 1];
      const H256 sibling = H256::from_span_unchecked(program.subspan(pc + 2, 32));  // 32 checked
      Entry& top = stack.back();
      if (h < top.level) return fail(ProofFault::kHeightNotAbove);
      // Bit h of the position says which side the entry lies on; a 1 puts the sibling on the left.
      top.node = top.position.get_bit(h) ? merge(sibling, top.node) : merge(top.node, sibling);
      top.position = top.position.parent_path(h);
      top.level = std::uint16_t(h + 1);
      pc += 34;
    } else if (op == kOpHash) {
      if (program.size() - pc < 2) return fail(ProofFault::kTruncatedOperand, op);
      if (stack.size() < 2) return fail(ProofFault::kStackUnderflow);
      const std::uint8_t h = program[pc + 1];
      const Entry right = stack.back();
      Entry& left = stack[stack.size() - 2];
      if (h < left.level || h < right.level) return fail(ProofFault::kHeightNotAbove);
      // The left entry must sit on the 0 side and the right entry on the 1 side of the same parent
      // at h.
      if (left.position.get_bit(h) || !right.position.get_bit(h) ||
          left.position.parent_path(h) != right.position.parent_path(h))
        return fail(ProofFault::kNotSiblings);
      stack.pop_back();
      left.node = merge(left.node, right.node);
      left.position = left.position.parent_path(h);
      left.level = std::uint16_t(h + 1);
      pc += 2;
    } else {
      return fail(ProofFault::kUnknownInstruction, op);
    }
  }
  if (next_leaf != sorted_leaves.size()) return fail(ProofFault::kLeavesLeftOver);
  // Every instruction leaves at least one entry, so a program that ran has one.
  if (stack.size() != 1) return fail(ProofFault::kEntriesLeftOver);
  return stack.front().node;
}

}  // namespace zol::smt

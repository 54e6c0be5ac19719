// Running a compiled Merkle proof without the tree.
//
// A verifier holds a root, the program (smt/compile.h) and the (key, value
// word) pairs it was made for; running the program over the pairs sorted by
// key recomputes a root, and the proof holds when that is the root given.
//
// Beyond the instruction set, the run checks that the program merges the
// way a compiled proof does: an entry is merged only at a height above its
// last merge, and 'H' joins exactly two siblings (the left entry has bit h
// clear, the right one bit h set, both agree above h). Neither height nor
// position enters a hash, so without these checks a height byte could be
// changed without changing the root. 'P' heights stay only partly bound:
// a sibling word says nothing about the height it sits at, so a 'P' height
// may move to another one above the entry's last merge where the key's bit
// is the same and the root is unchanged; the proven leaves are the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <utility>

#include "base/h256.h"

namespace zol::smt {

// Why a program cannot be run; each fault has one text (see message).
enum class ProofFault : std::uint8_t {
  kUnknownInstruction,  // a byte that is not 'L', 'P' or 'H' where an instruction starts
  kTruncatedOperand,    // 'P' or 'H' whose operands run past the end
  kStackUnderflow,      // 'P' or 'H' with too few entries on the stack
  kLeavesExhausted,     // 'L' with no pair left
  kHeightNotAbove,      // a merge at or below the height of an entry's last merge
  kNotSiblings,         // 'H' over two entries that are not siblings at its height
  kLeavesLeftOver,      // the program ends before every pair is used
  kEntriesLeftOver,     // the program ends with more than one entry on the stack
};

struct ProofProgramError {
  ProofFault fault;
  std::size_t offset = 0;   // the instruction's byte; the program's length for end faults
  std::uint8_t byte = 0;    // kUnknownInstruction: the byte; kTruncatedOperand: the opcode
  friend bool operator==(const ProofProgramError&, const ProofProgramError&) = default;
};

// message returns the fault and where it happened, for example
// "unknown instruction 0x41 at byte 3" or "leaves left over at byte 37".
std::string message(const ProofProgramError& error);

// run_proof returns the root that `program` computes over `sorted_leaves`:
// (key, value word) pairs ascending by key (tree order), each key once.
// `program` must not be empty (InternalError otherwise): the empty program
// proves nothing, and callers decide what that means. The stack holds at most one entry per pair and each instruction costs at
// most one hash, so the work is bounded by the sizes of the two inputs.
// Errors: ProofProgramError, the first fault met while running.
[[nodiscard]] std::expected<H256, ProofProgramError> run_proof(
    std::span<const std::uint8_t> program, std::span<const std::pair<H256, H256>> sorted_leaves);

}  // namespace zol::smt

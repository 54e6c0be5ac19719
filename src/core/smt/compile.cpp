/*
 * Compiles a Merkle proof record, together with the keys of the leaves it covers, into a flat byte
 * program. Each distinct sorted key starts a program with kOpLeaf and is filed in a PlaceQueue at
 * height 0. Each step takes the front entry. It either merges that entry with the next one, when
 * the next is its sibling at the same height, emitting kOpHash. Or it appends the record's next
 * proof sibling as kOpProof. Either way the entry is then refiled one height up at its parent.
 * ProgramChains holds every growing program, and the finished one is read out once a single entry
 * remains with the proof used up, or at height 255.
 */
#include "smt/compile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "base/debug_format.h"
#include "smt/detail/place_queue.h"
#include "smt/detail/program_chains.h"

namespace zol::smt {

std::string debug_form(const CompiledMerkleProof& proof) {
  return "CompiledMerkleProof(" + debug_byte_list(proof.program) + ")";
}

namespace {

// A partial program for a run of adjacent sorted leaves [start, end).
struct Work {
  // After a merge the entry keeps the left part's index, so the left key's path keeps steering the
  // joined entry.
  std::size_t index;  // the leaves_path list that steers this entry
  detail::ProgramChains::Chain program;
  std::size_t start;
  std::size_t end;
};

TreeError error(TreeErrorKind kind) { return TreeError::of(kind); }

}  // namespace

TreeResult<CompiledMerkleProof> compile(const MerkleProofRecord& record,
                                        std::span<const std::pair<H256, H256>> leaves) {
  if (leaves.empty()) return std::unexpected(error(TreeErrorKind::kEmptyKeys));
  std::vector<H256> keys;
  keys.reserve(leaves.size());
  for (const auto& leaf : leaves) keys.push_back(leaf.first);
  std::sort(keys.begin(), keys.end());
  // Duplicate keys collapse, so three leaves with two distinct keys need exactly two leaves_path
  // lists; otherwise the error reports both counts.
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  if (keys.size() != record.leaves_path.size())
    return std::unexpected(
        TreeError::incorrect_number_of_leaves(record.leaves_path.size(), keys.size()));

  detail::ProgramChains programs;
  detail::PlaceQueue<Work> work;
  for (std::size_t i = 0; i < keys.size(); ++i)
    work.file(0, keys[i], Work{i, programs.start(std::array{kOpLeaf}), i, i + 1});

  // The record's lists are consumed from the front; cursors avoid copying.
  std::vector<std::size_t> path_cursor(record.leaves_path.size(), 0);
  std::size_t proof_cursor = 0;
  const auto path_front = [&](std::size_t i) -> const std::uint8_t* {
    const auto& path = record.leaves_path[i];
    // Returns null once this key's path has been used up.
    return path_cursor[i] < path.size() ? &path[path_cursor[i]] : nullptr;
  };

  while (!work.empty()) {
    const std::uint8_t h = work.front_height();
    const H256 k = work.front_position();
    Work entry = std::move(work.front_value());
    work.pop();
    const bool proof_done = proof_cursor == record.proof.size();
    // A lone entry with every proof sibling consumed is the finished program.
    if (proof_done && work.empty()) return CompiledMerkleProof{programs.read(entry.program)};

    std::uint8_t merge_height;
    const H256 sibling = sibling_position(k, h);
    if (!work.empty() && work.front_height() == h && work.front_position() == sibling) {
      const Work right = std::move(work.front_value());
      work.pop();
      // The left range must end where the right one starts, or the merge fails with
      // kNonMergableRange.
      if (right.start != entry.end) return std::unexpected(error(TreeErrorKind::kNonMergableRange));
      programs.join(entry.program, right.program);
      programs.append(entry.program, std::array{kOpHash, h});
      entry.end = right.end;
      merge_height = h;
    } else {
      const std::uint8_t* front = path_front(entry.index);
      // The path names the next height at which this key needs a merge or a proof. If that height
      // is not the current one, the entry is refiled there with its position cut to f bits, and
      // nothing is emitted. An entry at height 0 whose path's front is 5 moves straight to height
      // 5.
      if (front != nullptr && *front != h) {
        // Nothing to merge until the height this key's path names next.
        const std::uint8_t f = *front;
        work.file(f, k.copy_bits(f), std::move(entry));
        continue;
      }
      // A proof sibling is needed here, but none are left.
      if (proof_done) return std::unexpected(error(TreeErrorKind::kCorruptedProof));
      const ProofSibling& proof = record.proof[proof_cursor++];
      // The step is kOpProof, the merge height, and then the word's bytes after that two-byte
      // header.
      merge_height = std::max(h, proof.height);
      std::array<std::uint8_t, 34> step{kOpProof, merge_height};
      std::copy(proof.word.bytes.begin(), proof.word.bytes.end(), step.begin() + 2);
      programs.append(entry.program, step);
    }

    // Height 255 is the top of the tree. Reaching it succeeds only if every proof sibling has been
    // consumed.
    if (merge_height == 255) {
      if (proof_cursor == record.proof.size())
        return CompiledMerkleProof{programs.read(entry.program)};
      return std::unexpected(error(TreeErrorKind::kCorruptedProof));
    }
    // This key's named height has now been handled, so its path moves on to the next one.
    if (path_front(entry.index) != nullptr) ++path_cursor[entry.index];
    // merge_height is below 255 here, so adding 1 cannot wrap the byte.
    work.file(std::uint8_t(merge_height + 1), k.parent_path(merge_height), std::move(entry));
  }
  return std::unexpected(error(TreeErrorKind::kCorruptedProof));
}

}  // namespace zol::smt

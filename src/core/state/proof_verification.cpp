/*
 * Checks a compiled Merkle proof against a root without holding the tree. Each leaf becomes a
 * (key, value word) pair, with the zero word for an absent key. The pairs are sorted, checked for
 * conflicts and deduplicated, then the program runs over them. The result is whether the root it
 * computes equals the given one.
 */
#include "state/proof_verification.h"

#include <algorithm>
#include <vector>

#include "items/leaf_codec.h"
#include "smt/proof_verifier.h"
#include "state/state_tree.h"

namespace zol::state {

Result<bool> verify_merkle_proof(const H256& root, std::span<const std::uint8_t> program,
                                 std::span<const ProofLeaf> leaves) {
  std::vector<std::pair<H256, H256>> words;
  words.reserve(leaves.size());
  for (const auto& [key, item] : leaves) {
    const bool absent = !item || std::holds_alternative<items::Empty>(item->inner);
    if (absent) {
      words.emplace_back(key, H256{});
      continue;
    }
    if (Result<void> fits = check_item_fits_key(key, *item); !fits)
      return std::unexpected(std::move(fits.error()));
    words.emplace_back(key, items::value_word(*item));
  }
  // Sorting puts each key's pairs side by side, so one pass finds a conflict at the lowest such
  // key.
  std::sort(words.begin(), words.end());
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (words[i].first == words[i - 1].first && words[i].second != words[i - 1].second)
      return std::unexpected(Error::other("conflicting leaves for key " + to_hex(words[i].first)));
  }
  // Identical pairs survive the check; unique keeps one, so a repeated key is proved once.
  words.erase(std::unique(words.begin(), words.end()), words.end());
  // Leaf checks run first, so a bad leaf is an error even when the program is empty.
  if (program.empty()) return false;
  auto computed = smt::run_proof(program, words);
  if (!computed)
    return std::unexpected(Error::other("merkle proof error: " + smt::message(computed.error())));
  return *computed == root;
}

}  // namespace zol::state

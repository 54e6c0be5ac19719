#include "smt/proof_record.h"

#include <algorithm>
#include <bitset>
#include <numeric>
#include <vector>

#include "base/internal_error.h"

namespace zol::smt {

H256 sibling_position(const H256& key, std::uint8_t height) {
  H256 position = key.parent_path(height);
  if (!key.get_bit(height)) position.set_bit(height);
  return position;
}

namespace detail {

MerkleProofRecord order_proof(std::span<const H256> sorted_keys, SiblingMap siblings) {
  // The merge climbs one height at a time, but at most heights every path
  // just moves up: only where two requested paths fork, where a sibling word
  // was collected, and at the top does anything happen. Visiting only those
  // heights gives the same record as visiting all 256.
  std::bitset<256> eventful;
  eventful.set(255);
  for (const auto& entry : siblings) eventful.set(entry.first.first);
  for (std::size_t i = 1; i < sorted_keys.size(); ++i)
    eventful.set(sorted_keys[i - 1].fork_height(sorted_keys[i]));

  MerkleProofRecord record;
  record.leaves_path.resize(sorted_keys.size());
  // The paths still climbing, by index into sorted_keys and leaves_path, in
  // key order; a path's node at height h is its key with bits below h cleared.
  std::vector<std::size_t> climbing(sorted_keys.size());
  std::iota(climbing.begin(), climbing.end(), std::size_t{0});
  std::vector<std::size_t> above;
  for (unsigned height = 0; height < 256; ++height) {
    if (!eventful.test(height)) continue;
    const auto h = std::uint8_t(height);
    above.clear();
    for (std::size_t j = 0; j < climbing.size(); ++j) {
      const std::size_t index = climbing[j];
      std::vector<std::uint8_t>& path = record.leaves_path[index];
      const bool only_path = j + 1 == climbing.size() && above.empty();
      if (only_path && siblings.empty()) {
        if (path.empty()) path.push_back(255);
        return record;
      }
      const H256 sibling = sibling_position(sorted_keys[index], h);
      if (j + 1 < climbing.size() && sorted_keys[climbing[j + 1]].copy_bits(h) == sibling) {
        // Two requested paths meet here; neither needs a sibling word.
        record.leaves_path[climbing[++j]].push_back(h);
        path.push_back(h);
      } else if (const auto it = siblings.find({h, sibling}); it != siblings.end()) {
        record.proof.push_back({it->second, h});
        siblings.erase(it);
        path.push_back(h);
      } else if (h == 255) {
        if (path.empty()) path.push_back(255);
        return record;
      }
      if (h == 255) return record;
      above.push_back(index);
    }
    climbing.swap(above);
  }
  return record;
}

}  // namespace detail
TreeResult<MerkleProofRecord> build_merkle_proof(const detail::NodeTable& table, const H256& root,
                                                 std::uint32_t root_slot,
                                                 std::span<const H256> keys) {
  if (keys.empty()) return std::unexpected(TreeError::of(TreeErrorKind::kEmptyKeys));
  std::vector<H256> sorted(keys.begin(), keys.end());
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

  SiblingMap siblings;
  if (!root.is_zero()) {
    const std::uint32_t root_at = table.locate(root, root_slot);
    if (root_at == detail::kNoSlot) return std::unexpected(TreeError::missing_branch(root));
    for (const H256& key : sorted) {
      std::uint32_t s = root_at;
      for (std::size_t step = 0;; ++step) {
        internal_check(step < 257, "a proof walk visits at most 257 branches");
        const detail::NodeSlot& slot = table[s];
        const bool pair = slot.flags & detail::kPairEntry;
        if (!pair && !(slot.flags & detail::kSingleEntry))
          return std::unexpected(TreeError::missing_branch(slot.word));
        const std::uint8_t fork = pair ? slot.fork_height : 0;
        const std::uint8_t height = std::max(key.fork_height(slot.key), fork);
        const std::pair<std::uint8_t, H256> at{height, sibling_position(key, height)};
        if (pair) {
          if (fork < height) {
            // The key leaves this subtree above its fork: the subtree is
            // the key's sibling as a whole.
            siblings.try_emplace(at, slot.word);
            break;
          }
          const bool right = key.get_bit(height);
          const std::uint32_t next = right ? slot.right : slot.left;
          siblings.insert_or_assign(at, table[right ? slot.left : slot.right].word);
          if (table[next].word == slot.word) break;
          s = next;
          continue;
        }
        // A Single under another key is the absent key's nearest neighbour.
        if (key != slot.key) siblings.insert_or_assign(at, slot.word);
        break;
      }
    }
  }
  return detail::order_proof(sorted, std::move(siblings));
}

}  // namespace zol::smt

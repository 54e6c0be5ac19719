#include "smt/proof_record.h"

#include <algorithm>
#include <deque>

#include "base/internal_error.h"

namespace zol::smt {

H256 sibling_position(const H256& key, std::uint8_t height) {
  H256 position = key.parent_path(height);
  if (!key.get_bit(height)) position.set_bit(height);
  return position;
}

namespace detail {

MerkleProofRecord order_proof(std::span<const H256> sorted_keys, SiblingMap siblings) {
  struct Pending {
    H256 position;  // the node position at `height`: the key, bits below cleared
    std::uint8_t height;
    std::size_t index;  // into sorted_keys and leaves_path
  };
  MerkleProofRecord record;
  record.leaves_path.resize(sorted_keys.size());
  std::deque<Pending> queue;
  for (std::size_t i = 0; i < sorted_keys.size(); ++i) queue.push_back({sorted_keys[i], 0, i});

  while (!queue.empty()) {
    const Pending entry = queue.front();
    queue.pop_front();
    const std::uint8_t h = entry.height;
    std::vector<std::uint8_t>& path = record.leaves_path[entry.index];
    if (queue.empty() && siblings.empty()) {
      if (path.empty()) path.push_back(255);
      break;
    }
    const H256 sibling = sibling_position(entry.position, h);
    if (!queue.empty() && queue.front().height == h && queue.front().position == sibling) {
      // Two requested paths meet here; neither needs a sibling word.
      record.leaves_path[queue.front().index].push_back(h);
      queue.pop_front();
      path.push_back(h);
    } else if (const auto it = siblings.find({h, sibling}); it != siblings.end()) {
      record.proof.push_back({it->second, h});
      siblings.erase(it);
      path.push_back(h);
    } else if (h == 255) {
      if (path.empty()) path.push_back(255);
      break;
    } else {
      queue.push_back({entry.position.parent_path(h), std::uint8_t(h + 1), entry.index});
      continue;
    }
    if (h == 255) break;
    queue.push_back({entry.position.parent_path(h), std::uint8_t(h + 1), entry.index});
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

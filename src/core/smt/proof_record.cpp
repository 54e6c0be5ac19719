#include "smt/proof_record.h"

#include <deque>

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
}  // namespace zol::smt

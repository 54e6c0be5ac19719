#include "smt/proof_record.h"

#include <algorithm>
#include <array>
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
namespace {

bool place_less(const CollectedSibling& a, std::uint8_t height, const H256& position) {
  return a.height != height ? a.height < height : a.position < position;
}

// sorted_siblings orders what the walks collected by place and keeps one
// word per place: the first collected, unless a later one `replaces` it.
// The walks collect by key, each from the top down, so the words are
// counted out by height first (stably). Within a height they then come in
// position order but for swapped neighbours (the two sides of a fork), which
// an insertion sort puts right in one pass; a height whose words are further
// out of order (only a corrupt store collects so) is sorted in full instead.
std::vector<CollectedSibling> sorted_siblings(
    const std::vector<std::pair<CollectedSibling, bool>>& found) {
  std::array<std::size_t, 257> start{};
  for (const auto& entry : found) ++start[entry.first.height + 1u];
  for (std::size_t h = 1; h < start.size(); ++h) start[h] += start[h - 1];
  std::vector<std::size_t> order(found.size());
  {
    std::array<std::size_t, 257> next = start;
    for (std::size_t i = 0; i < found.size(); ++i) order[next[found[i].first.height]++] = i;
  }
  // Positions, then the order collected: a stable order by position.
  const auto less = [&](std::size_t a, std::size_t b) {
    const H256& x = found[a].first.position;
    const H256& y = found[b].first.position;
    return x != y ? x < y : a < b;
  };
  for (std::size_t h = 0; h < 256; ++h) {
    const auto begin = order.begin() + std::ptrdiff_t(start[h]);
    const auto end = order.begin() + std::ptrdiff_t(start[h + 1]);
    std::size_t moves = 0;
    for (auto i = begin; i != end && moves <= 2 * std::size_t(end - begin); ++i) {
      const std::size_t moving = *i;
      auto j = i;
      for (; j != begin && less(moving, *(j - 1)); --j, ++moves) *j = *(j - 1);
      *j = moving;
    }
    if (moves > 2 * std::size_t(end - begin)) std::sort(begin, end, less);
  }
  std::vector<CollectedSibling> siblings;
  siblings.reserve(found.size());
  for (const std::size_t i : order) {
    const auto& [sibling, replaces] = found[i];
    if (!siblings.empty() && siblings.back().height == sibling.height &&
        siblings.back().position == sibling.position) {
      if (replaces) siblings.back().word = sibling.word;
      continue;
    }
    siblings.push_back(sibling);
  }
  return siblings;
}

}  // namespace

MerkleProofRecord order_proof(std::span<const H256> sorted_keys,
                              std::span<const CollectedSibling> siblings) {
  // The merge climbs one height at a time, but at most heights every path
  // just moves up: only where two requested paths fork, where a sibling word
  // was collected, and at the top does anything happen. Visiting only those
  // heights gives the same record as visiting all 256.
  std::bitset<256> eventful;
  eventful.set(255);
  for (const CollectedSibling& sibling : siblings) eventful.set(sibling.height);
  for (std::size_t i = 1; i < sorted_keys.size(); ++i)
    eventful.set(sorted_keys[i - 1].fork_height(sorted_keys[i]));

  // Each word is taken once. The merge asks for places in ascending order
  // (by height, then key), so a search goes on from where the last one
  // ended and all of them together pass over the words once (a search for
  // an earlier place would start again from the first word).
  std::vector<bool> taken(siblings.size());
  std::size_t untaken = siblings.size();
  std::size_t cursor = 0;
  const auto take = [&](std::uint8_t height, const H256& position) -> const CollectedSibling* {
    if (cursor > 0 && !place_less(siblings[cursor - 1], height, position)) cursor = 0;
    while (cursor < siblings.size() && place_less(siblings[cursor], height, position)) ++cursor;
    const auto it = siblings.begin() + std::ptrdiff_t(cursor);
    if (it == siblings.end() || it->height != height || it->position != position) return nullptr;
    if (taken[cursor]) return nullptr;
    taken[cursor] = true;
    --untaken;
    return &*it;
  };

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
      if (only_path && untaken == 0) {
        if (path.empty()) path.push_back(255);
        return record;
      }
      const H256 sibling = sibling_position(sorted_keys[index], h);
      if (j + 1 < climbing.size() && sorted_keys[climbing[j + 1]].copy_bits(h) == sibling) {
        // Two requested paths meet here; neither needs a sibling word.
        record.leaves_path[climbing[++j]].push_back(h);
        path.push_back(h);
      } else if (const CollectedSibling* word = take(h, sibling)) {
        record.proof.push_back({word->word, h});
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

  // Each walk's words, with whether a word found at a place already holding
  // one replaces it (the first word is kept otherwise).
  std::vector<std::pair<CollectedSibling, bool>> found;
  if (!root.is_zero()) {
    const std::uint32_t root_at = table.locate(root, root_slot);
    if (root_at == detail::kNoSlot) return std::unexpected(TreeError::missing_branch(root));
    // Whether the previous walk collected at ever lower heights, as every
    // walk of a sound store does.
    bool previous_descended = false;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      const H256& key = sorted[i];
      // Above the height where this key's path leaves the previous key's,
      // the walk takes the previous walk's steps and finds its words again;
      // only once it collects a word at or below that height may it differ.
      // Those words are left out, unless a corrupt store made the previous
      // walk climb back to heights it had left.
      const std::uint8_t parted = i == 0 ? 0 : sorted[i - 1].fork_height(key);
      bool retracing = previous_descended;
      bool descended = true;
      unsigned last_height = 256;
      const auto collect = [&](std::uint8_t height, const H256& word, bool replaces) {
        descended = descended && height < last_height;
        last_height = height;
        retracing = retracing && height > parted;
        if (!retracing) found.push_back({{height, sibling_position(key, height), word}, replaces});
      };
      std::uint32_t s = root_at;
      for (std::size_t step = 0;; ++step) {
        internal_check(step < 257, "a proof walk visits at most 257 branches");
        const detail::NodeSlot& slot = table[s];
        const bool pair = slot.flags & detail::kPairEntry;
        if (!pair && !(slot.flags & detail::kSingleEntry))
          return std::unexpected(TreeError::missing_branch(slot.word));
        const std::uint8_t fork = pair ? slot.fork_height : 0;
        const std::uint8_t height = std::max(key.fork_height(slot.key), fork);
        if (pair) {
          if (fork < height) {
            // The key leaves this subtree above its fork: the subtree is
            // the key's sibling as a whole.
            collect(height, slot.word, false);
            break;
          }
          const bool right = key.get_bit(height);
          const std::uint32_t next = right ? slot.right : slot.left;
          collect(height, table[right ? slot.left : slot.right].word, true);
          if (table[next].word == slot.word) break;
          s = next;
          continue;
        }
        // A Single under another key is the absent key's nearest neighbour.
        if (key != slot.key) collect(height, slot.word, true);
        break;
      }
      previous_descended = descended;
    }
  }
  return detail::order_proof(sorted, detail::sorted_siblings(found));
}

}  // namespace zol::smt

// PlaceQueue: values filed under tree places (height, position), taken out
// least place first: the work list of the proof compiler (smt/compile.h).
//
// It behaves as a std::map from place to value used through begin(),
// erase(begin()) and insert_or_assign, but suits the compiler's pattern:
// work climbs, so almost every value is filed at a height above the one
// being taken from. Each height keeps its own list. Filing appends to the
// height's arrivals; the first look at a height's least place sorts them
// into it, a later arrival for a place already filed replacing the earlier
// value, as insert_or_assign does. A height is sorted once in the usual
// course, with no allocation per value and no tree of nodes to walk.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "base/h256.h"
#include "base/internal_error.h"

namespace zol::smt::detail {

template <class T>
class PlaceQueue {
 public:
  bool empty() const { return filed_ == 0; }

  // file puts `value` under (height, position), replacing a value there.
  void file(std::uint8_t height, const H256& position, T value) {
    arrivals_[height].push_back({position, std::move(value), filings_++});
    ++filed_;
    lowest_ = std::min<unsigned>(lowest_, height);
  }

  // The least place and its value; the queue must not be empty.
  std::uint8_t front_height() { return std::uint8_t(settle_lowest()); }
  const H256& front_position() { return sorted_[settle_lowest()].back().position; }
  T& front_value() { return sorted_[settle_lowest()].back().value; }
  // pop removes the least place.
  void pop() {
    sorted_[settle_lowest()].pop_back();
    --filed_;
  }

 private:
  struct Entry {
    H256 position;
    T value;
    std::size_t filing = 0;  // the number of values filed before this one
  };

  // settle_lowest returns the lowest height holding a place, with its
  // arrivals sorted in.
  unsigned settle_lowest() {
    internal_check(filed_ > 0, "a place is looked at only in a queue that holds one");
    while (sorted_[lowest_].empty() && arrivals_[lowest_].empty()) ++lowest_;
    if (!arrivals_[lowest_].empty()) sort_in(lowest_);
    return lowest_;
  }

  // sort_in merges height h's arrivals into its sorted list (greatest
  // position first, so that the least is popped from the back); of entries
  // for one place the one filed last stays.
  void sort_in(unsigned h) {
    std::vector<Entry>& arrivals = arrivals_[h];
    std::vector<Entry>& sorted = sorted_[h];
    const auto greater = [](const Entry& a, const Entry& b) { return b.position < a.position; };
    // Of the entries for one place, the one filed last comes first, then
    // the others, then the sorted list's older entry.
    std::sort(arrivals.begin(), arrivals.end(), [](const Entry& a, const Entry& b) {
      return a.position != b.position ? b.position < a.position : b.filing < a.filing;
    });
    std::vector<Entry> merged;
    merged.reserve(sorted.size() + arrivals.size());
    std::merge(std::make_move_iterator(arrivals.begin()), std::make_move_iterator(arrivals.end()),
               std::make_move_iterator(sorted.begin()), std::make_move_iterator(sorted.end()),
               std::back_inserter(merged), greater);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < merged.size(); ++i) {
      if (kept > 0 && merged[kept - 1].position == merged[i].position) continue;
      if (kept != i) merged[kept] = std::move(merged[i]);
      ++kept;
    }
    filed_ -= merged.size() - kept;  // older values for places filed again
    merged.erase(merged.begin() + std::ptrdiff_t(kept), merged.end());
    sorted = std::move(merged);
    arrivals.clear();
  }

  std::array<std::vector<Entry>, 256> sorted_;
  std::array<std::vector<Entry>, 256> arrivals_;
  std::size_t filed_ = 0;    // places held, counting arrivals not yet merged
  std::size_t filings_ = 0;  // values filed so far
  unsigned lowest_ = 0;    // no height below holds a place
};

}  // namespace zol::smt::detail

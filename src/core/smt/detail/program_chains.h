// ProgramChains: the partial programs of one proof compile.
//
// The compiler grows many programs at once and joins two of them at every
// merge. Copying the right program onto the left at each join would copy
// every byte once per merge above it. Here all bytes go into one buffer as
// pieces, a program is a chain of pieces in program order, a join links two
// chains, and the bytes are copied once, when a finished program is read
// out. Bytes added to a chain whose last piece ends the buffer extend it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zol::smt::detail {

class ProgramChains {
 public:
  struct Chain {
    std::size_t head;
    std::size_t tail;
  };

  // start returns a new chain holding `bytes`.
  Chain start(std::span<const std::uint8_t> bytes) {
    const std::size_t piece = add_piece(bytes);
    return {piece, piece};
  }
  // append adds `bytes` at the end of `chain`.
  void append(Chain& chain, std::span<const std::uint8_t> bytes) {
    Piece& last = pieces_[chain.tail];
    if (last.begin + last.size == bytes_.size()) {
      bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
      last.size += bytes.size();
      return;
    }
    const std::size_t piece = add_piece(bytes);
    pieces_[chain.tail].next = piece;
    chain.tail = piece;
  }
  // join moves the pieces of `right` to the end of `left`; `right` must not
  // be used again.
  void join(Chain& left, const Chain& right) {
    pieces_[left.tail].next = right.head;
    left.tail = right.tail;
  }
  // read returns the bytes of `chain`.
  std::vector<std::uint8_t> read(const Chain& chain) const {
    std::size_t size = 0;
    for (std::size_t p = chain.head;; p = pieces_[p].next) {
      size += pieces_[p].size;
      if (p == chain.tail) break;
    }
    std::vector<std::uint8_t> out;
    out.reserve(size);
    for (std::size_t p = chain.head;; p = pieces_[p].next) {
      const auto first = bytes_.begin() + std::ptrdiff_t(pieces_[p].begin);
      out.insert(out.end(), first, first + std::ptrdiff_t(pieces_[p].size));
      if (p == chain.tail) break;
    }
    return out;
  }

 private:
  struct Piece {
    std::size_t begin;
    std::size_t size;
    std::size_t next;  // the next piece of its chain; meaningless at the tail
  };

  std::size_t add_piece(std::span<const std::uint8_t> bytes) {
    pieces_.push_back({bytes_.size(), bytes.size(), 0});
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return pieces_.size() - 1;
  }

  std::vector<std::uint8_t> bytes_;
  std::vector<Piece> pieces_;
};

}  // namespace zol::smt::detail

/*
 * Renders H256 words as 0x-prefixed hex, or as a decimal byte list for debug forms.
 */
#include "base/h256.h"

#include "base/debug_format.h"
#include "base/hex.h"

namespace zol {

std::string to_hex(const H256& word) { return "0x" + hex_encode(word.bytes); }

std::string debug_form(const H256& word) {
  return "H256(" + debug_byte_list(word.bytes) + ")";
}

}  // namespace zol

// Lower-case hexadecimal text of byte strings.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zol {

// hex_encode returns two lower-case hex digits per byte, high nibble first,
// without a prefix.
std::string hex_encode(std::span<const std::uint8_t> bytes);

}  // namespace zol

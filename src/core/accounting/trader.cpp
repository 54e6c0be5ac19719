/*
 * Parses, prints and debug-formats referral addresses. Parsing is handed to the strict hex reader,
 * and any error it returns is passed through unchanged.
 */
#include "accounting/trader.h"

#include "base/hex.h"
#include "primitives/strict_hex.h"

namespace zol::accounting {

Result<ReferralAddress> parse_referral_address(std::string_view text) {
  const Result<primitives::EthAddress> bytes = primitives::parse_address_hex(text);
  if (!bytes) return std::unexpected(bytes.error());
  return ReferralAddress{*bytes};
}

std::string referral_address_text(const ReferralAddress& address) {
  return hex_encode(address.bytes);
}

std::string debug_form(const ReferralAddress& address) {
  // Unlike referral_address_text, the debug form carries the 0x prefix.
  return "0x" + hex_encode(address.bytes);
}

}  // namespace zol::accounting

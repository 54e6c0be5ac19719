// Trader: one account of the exchange, with its balance of the exchange's
// own token (ZOL) and its referrer.
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "base/error.h"
#include "base/record.h"
#include "decimal/recorded.h"
#include "primitives/byte_values.h"

namespace zol::accounting {

using decimal::UnscaledI128;

// ReferralAddress: the 20-byte Ethereum account that referred a trader.
struct ReferralAddress {
  primitives::EthAddress bytes{};
  friend auto operator<=>(const ReferralAddress&, const ReferralAddress&) = default;
};

// parse_referral_address reads 40 hex digits of either case after an
// optional "0x". Errors (`Other`): "Invalid input length";
// "Invalid character 'c' at position i".
[[nodiscard]] Result<ReferralAddress> parse_referral_address(std::string_view text);

// referral_address_text returns the 40 lower-case hex digits, no prefix.
std::string referral_address_text(const ReferralAddress& address);

// debug_form returns "0x" followed by the 40 lower-case hex digits.
std::string debug_form(const ReferralAddress& address);

struct Trader {
  UnscaledI128 avail_zol_balance;   // usable for trading
  UnscaledI128 locked_zol_balance;  // locked for withdrawal
  ReferralAddress referral_address;
  bool pay_fees_in_zol = false;

  static constexpr std::string_view kRecordName = "Trader";
  static constexpr auto kFields =
      std::tuple{Field{"avail_zol_balance", &Trader::avail_zol_balance},
                 Field{"locked_zol_balance", &Trader::locked_zol_balance},
                 Field{"referral_address", &Trader::referral_address},
                 Field{"pay_fees_in_zol", &Trader::pay_fees_in_zol}};
  friend bool operator==(const Trader&, const Trader&) = default;
};

// A trader is never void: an account exists once registered, whatever it
// holds.
inline bool is_void(const Trader&) { return false; }

// debug_form returns `Trader { avail_zol_balance: UnscaledI128(0), …,
// referral_address: 0x…, pay_fees_in_zol: false }`.
inline std::string debug_form(const Trader& trader) { return record_debug_form(trader); }

}  // namespace zol::accounting

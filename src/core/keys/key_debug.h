// Debug forms (repr texts) of the key records, such as
// `StrategyKey { trader_address: TraderAddress("0x…"), strategy_id_hash:
// StrategyIdHash("0x…") }`.
#pragma once

#include <string>

#include "keys/key_records.h"

namespace zol::keys {

std::string debug_form(const SignerAddress& address);
std::string debug_form(const InsuranceFundContributorAddress& address);
std::string debug_form(const TraderKey& key);
std::string debug_form(const StrategyKey& key);
std::string debug_form(const PositionKey& key);
std::string debug_form(const BookOrderKey& key);
std::string debug_form(const PriceKey& key);
std::string debug_form(const InsuranceFundKey& key);
std::string debug_form(const StatsKey& key);
std::string debug_form(const SignerKey& key);
std::string debug_form(const InsuranceFundContributionKey& key);
std::string debug_form(const EpochMetadataKey& key);

}  // namespace zol::keys

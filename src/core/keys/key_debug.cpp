/*
 * Builds the debug texts of the key records by composing the debug forms of their fields. Wrapper
 * addresses print as a tuple form, Name(inner). Most keys print through DebugStruct, with each
 * field named after its member and listed in declaration order. The using-declaration puts the
 * primitives overloads for trader addresses, Bytes25 and symbols into the same overload set as the
 * keys overloads, such as the StrategyIdHash one.
 */
#include "keys/key_debug.h"

#include "base/debug_format.h"

namespace zol::keys {

using primitives::debug_form;

// The inner trader address brings its own wrapper, giving SignerAddress(TraderAddress("0x…")).
std::string debug_form(const SignerAddress& address) {
  return "SignerAddress(" + debug_form(address.inner) + ")";
}

std::string debug_form(const InsuranceFundContributorAddress& address) {
  return "InsuranceFundContributorAddress(" + debug_form(address.inner) + ")";
}

std::string debug_form(const TraderKey& key) {
  return DebugStruct("TraderKey").field("inner", debug_form(key.inner)).finish();
}

std::string debug_form(const StrategyKey& key) {
  return DebugStruct("StrategyKey")
      .field("trader_address", debug_form(key.trader_address))
      .field("strategy_id_hash", debug_form(key.strategy_id_hash))
      .finish();
}

std::string debug_form(const PositionKey& key) {
  return DebugStruct("PositionKey")
      .field("trader_address", debug_form(key.trader_address))
      .field("strategy_id_hash", debug_form(key.strategy_id_hash))
      .field("symbol", debug_form(key.symbol))
      .finish();
}

std::string debug_form(const BookOrderKey& key) {
  return DebugStruct("BookOrderKey")
      .field("symbol", debug_form(key.symbol))
      .field("order_hash", debug_form(key.order_hash))
      .finish();
}

std::string debug_form(const PriceKey& key) {
  return DebugStruct("PriceKey")
      .field("symbol", debug_form(key.symbol))
      .field("index_price_hash", debug_form(key.index_price_hash))
      .finish();
}

// The name prints as a byte list rather than text, so its trailing zero bytes show.
std::string debug_form(const InsuranceFundKey& key) {
  return "InsuranceFundKey(" + debug_byte_list(key.name) + ")";
}

std::string debug_form(const StatsKey& key) {
  return DebugStruct("StatsKey").field("trader", debug_form(key.trader)).finish();
}

// The inner field nests the wrapper form, as in SignerKey { inner:
// SignerAddress(TraderAddress("0x…")) }.
std::string debug_form(const SignerKey& key) {
  return DebugStruct("SignerKey").field("inner", debug_form(key.inner)).finish();
}

std::string debug_form(const InsuranceFundContributionKey& key) {
  return DebugStruct("InsuranceFundContributionKey").field("inner", debug_form(key.inner)).finish();
}

// The epoch id prints as a bare decimal number, for example 42, not as hex.
std::string debug_form(const EpochMetadataKey& key) {
  return DebugStruct("EpochMetadataKey").field("epoch_id", std::to_string(key.epoch_id)).finish();
}

}  // namespace zol::keys

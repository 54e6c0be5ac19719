// The operator context: facts about the deployed exchange contracts that
// EIP-712 domains and token-address conversions need.
//
// The process holds one context, built on first use from the deployment
// named by CONTRACT_DEPLOYMENT (default "snapshot") in
// $APP_CONFIG/ethereum/addresses.json, and never changed afterwards.
#pragma once

#include <cstdint>
#include <vector>
#include <string_view>

#include "context/deployment.h"
#include "context/run_once.h"
#include "primitives/byte_values.h"
#include "primitives/token_symbol.h"

namespace zol::context {

// One entry of the collateral token table.
struct CollateralToken {
  primitives::TokenSymbol symbol;
  primitives::TokenAddress address;
  friend bool operator==(const CollateralToken&, const CollateralToken&) = default;
};

struct ApplicationContext {
  // Collateral token addresses by symbol, each symbol at most once: holds
  // the single entry USDC. (A vector rather than a map keeps the record
  // standard-layout, as Python instances require.)
  std::vector<CollateralToken> collateral_tokens;
  std::uint64_t chain_id = 0;
  primitives::EthAddress contract_address{};  // the main exchange contract
  primitives::TokenAddress zol_token{};

  // from_deployment builds the context from one deployment description.
  static ApplicationContext from_deployment(const DeploymentMeta& meta);

  // from_env reads CONTRACT_DEPLOYMENT (unset or not UTF-8: "snapshot") and
  // APP_CONFIG, then loads the deployment (load_deployment). Throws
  // InternalError: "APP_CONFIG not set: " + the lookup failure, or the
  // messages of load_deployment.
  static ApplicationContext from_env();
};

// app_context returns the process's operator context, initialising it with
// ApplicationContext::from_env on first use; it never changes afterwards and
// lives until the process ends. Throws InternalError when the
// initialisation fails now or failed earlier in the process.
const ApplicationContext& app_context();

// The deployment name used when CONTRACT_DEPLOYMENT cannot be read.
inline constexpr std::string_view kDefaultDeployment = "snapshot";

}  // namespace zol::context

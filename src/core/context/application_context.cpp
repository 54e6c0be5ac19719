/*
 * Builds the process's single ApplicationContext. from_env reads two environment variables, loads
 * the named deployment from the config directory's addresses.json and maps it through
 * from_deployment. app_context runs that once through a RunOnce cell.
 */
#include "context/application_context.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/error.h"
#include "base/internal_error.h"
#include "base/utf8.h"

namespace zol::context {
namespace {

std::string deployment_name() {
  const char* raw = std::getenv("CONTRACT_DEPLOYMENT");
  if (raw == nullptr || !is_valid_utf8(raw)) return std::string(kDefaultDeployment);
  return raw;
}

std::filesystem::path config_directory() {
  const char* raw = std::getenv("APP_CONFIG");
  // Unlike the deployment name, APP_CONFIG has no fallback: missing and non-UTF-8 values both
  // throw through internal_failure.
  if (raw == nullptr) internal_failure("APP_CONFIG not set: " + Error::env_var_not_found().message());
  if (!is_valid_utf8(raw))
    internal_failure("APP_CONFIG not set: " + Error::env_var_not_unicode(raw).message());
  return raw;
}

}  // namespace

ApplicationContext ApplicationContext::from_deployment(const DeploymentMeta& meta) {
  ApplicationContext context;
  // The collateral table gets only USDC; the entries of addresses.other never reach it.
  context.collateral_tokens.push_back(
      {primitives::TokenSymbol::kUsdc, primitives::TokenAddress{meta.addresses.usdc_token}});
  context.chain_id = meta.chain_id;
  context.contract_address = meta.addresses.quenteral;
  context.zol_token = primitives::TokenAddress{meta.addresses.zol_token};
  return context;
}

ApplicationContext ApplicationContext::from_env() {
  const std::string name = deployment_name();
  // With APP_CONFIG=/srv/cfg this opens /srv/cfg/ethereum/addresses.json.
  const std::filesystem::path file = config_directory() / "ethereum" / "addresses.json";
  return from_deployment(load_deployment(file, name));
}

const ApplicationContext& app_context() {
  // Built on first use and kept until the process ends; never destroyed so
  // that readers on other threads during exit stay valid.
  static auto* cell =
      new RunOnce<ApplicationContext>(&ApplicationContext::from_env, "operator context");
  return cell->get();
}

}  // namespace zol::context

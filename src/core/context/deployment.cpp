#include "context/deployment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "base/debug_format.h"
#include "base/hex.h"
#include "base/internal_error.h"
#include "base/log.h"
#include "primitives/strict_hex.h"

namespace zol::context {
namespace {

using nlohmann::json;

std::string quote_name(std::string_view text) { return debug_quote(truncate_for_message(text)); }

[[gnu::cold]] Error field_error(std::string_view where, std::string_view key,
                                std::string_view problem) {
  return Error::other(std::string(where) + ": field `" + std::string(key) + "` " +
                      std::string(problem));
}

const json* find(const json& object, std::string_view key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

Result<primitives::EthAddress> read_address(const json& object, std::string_view where,
                                            std::string_view key) {
  const json* value = find(object, key);
  if (value == nullptr) return std::unexpected(field_error(where, key, "is missing"));
  if (!value->is_string()) return std::unexpected(field_error(where, key, "must be a string"));
  auto parsed = primitives::parse_address_hex(value->get_ref<const std::string&>());
  if (!parsed) return std::unexpected(field_error(where, key, parsed.error().message()));
  return *parsed;
}

Result<ContractAddresses> read_addresses(const json& object, const std::string& where) {
  if (!object.is_object()) return std::unexpected(field_error(where, "addresses", "must be an object"));
  const std::string inner = where + ".addresses";
  ContractAddresses out;
  auto quenteral = read_address(object, inner, "quenteralAddress");
  if (!quenteral) return std::unexpected(quenteral.error());
  auto zol = read_address(object, inner, "zolAddress");
  if (!zol) return std::unexpected(zol.error());
  auto usdc = read_address(object, inner, "usdcAddress");
  if (!usdc) return std::unexpected(usdc.error());
  out.quenteral = *quenteral;
  out.zol_token = *zol;
  out.usdc_token = *usdc;
  for (const auto& [key, value] : object.items()) {
    if (key == "quenteralAddress" || key == "zolAddress" || key == "usdcAddress") continue;
    out.other.emplace(key, value.dump());
  }
  return out;
}

Result<std::optional<Faucet>> read_faucet(const json& description, const std::string& where) {
  const json* faucet = find(description, "faucet");
  if (faucet == nullptr || faucet->is_null()) return std::optional<Faucet>{};
  if (!faucet->is_object())
    return std::unexpected(field_error(where, "faucet", "must be an object or null"));
  const std::string inner = where + ".faucet";
  auto address = read_address(*faucet, inner, "address");
  if (!address) return std::unexpected(address.error());
  const json* key = find(*faucet, "privateKey");
  if (key == nullptr) return std::unexpected(field_error(inner, "privateKey", "is missing"));
  if (!key->is_string())
    return std::unexpected(field_error(inner, "privateKey", "must be a string"));
  // The key's own text never enters the message: only whether it parsed.
  auto secret = primitives::parse_word_hex(key->get_ref<const std::string&>());
  if (!secret)
    return std::unexpected(field_error(inner, "privateKey", "must be 64 hex digits"));
  return std::optional<Faucet>{Faucet{*address, *secret}};
}

Result<DeploymentMeta> read_description(const std::string& name, const json& description) {
  const std::string where = "deployment " + quote_name(name);
  if (!description.is_object()) return std::unexpected(Error::other(where + " must be an object"));
  DeploymentMeta meta;

  const json* addresses = find(description, "addresses");
  if (addresses == nullptr) return std::unexpected(field_error(where, "addresses", "is missing"));
  auto contract_addresses = read_addresses(*addresses, where);
  if (!contract_addresses) return std::unexpected(contract_addresses.error());
  meta.addresses = *std::move(contract_addresses);

  const json* chain_id = find(description, "chainId");
  if (chain_id == nullptr) return std::unexpected(field_error(where, "chainId", "is missing"));
  if (!chain_id->is_number_unsigned())
    return std::unexpected(
        field_error(where, "chainId", "must be an unsigned 64-bit integer"));
  meta.chain_id = chain_id->get<std::uint64_t>();

  const json* url = find(description, "ethRpcUrl");
  if (url == nullptr) return std::unexpected(field_error(where, "ethRpcUrl", "is missing"));
  if (!url->is_string()) return std::unexpected(field_error(where, "ethRpcUrl", "must be a string"));
  meta.eth_rpc_url = url->get<std::string>();

  auto faucet = read_faucet(description, where);
  if (!faucet) return std::unexpected(faucet.error());
  meta.faucet = *faucet;
  return meta;
}

// Reads the whole file; nullopt with `error` set to the reason on failure.
std::optional<std::string> read_file(const std::filesystem::path& file, std::string& error,
                                     bool& too_large) {
  too_large = false;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char buffer[1 << 14];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    if (text.size() + static_cast<std::size_t>(n) > kMaxDeploymentFileBytes) {
      too_large = true;
      ::close(fd);
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

std::string address_text(const primitives::EthAddress& address) {
  return "0x" + hex_encode(address);
}

}  // namespace

Result<Deployments> parse_deployments(std::string_view json_text) {
  bool too_deep = false;
  const json::parser_callback_t limit_depth = [&too_deep](int depth, json::parse_event_t,
                                                          json&) {
    if (depth > kMaxDeploymentJsonDepth) too_deep = true;
    return true;
  };
  json document;
  try {
    document = json::parse(json_text, limit_depth);
  } catch (const json::exception& e) {
    return std::unexpected(Error::other(e.what()));
  }
  if (too_deep)
    return std::unexpected(Error::other("nesting deeper than " +
                                        std::to_string(kMaxDeploymentJsonDepth) + " levels"));
  if (!document.is_object())
    return std::unexpected(Error::other("expected an object of deployment descriptions"));
  Deployments out;
  for (const auto& [name, description] : document.items()) {
    auto meta = read_description(name, description);
    if (!meta) return std::unexpected(meta.error());
    out.emplace(name, *std::move(meta));
  }
  return out;
}

DeploymentMeta load_deployment(const std::filesystem::path& file, std::string_view name) {
  log::debug("Environment app context ", name, " ", file.string());
  std::string read_error;
  bool too_large = false;
  const std::optional<std::string> text = read_file(file, read_error, too_large);
  if (too_large)
    internal_failure("Cannot parse addresses.json: " + file.string() + " is larger than " +
                     std::to_string(kMaxDeploymentFileBytes) + " bytes");
  if (!text)
    internal_failure("Cannot initialize app context without addresses.json: " + file.string() +
                     ": " + read_error);
  auto deployments = parse_deployments(*text);
  if (!deployments) internal_failure("Cannot parse addresses.json: " + deployments.error().message());
  const auto it = deployments->find(name);
  if (it == deployments->end())
    internal_failure("CONTRACT_DEPLOYMENT not found in addresses.json: " + quote_name(name));
  log::debug("Read from addresses.json: ", debug_form(it->second));
  return it->second;
}

std::string debug_form(const DeploymentMeta& meta) {
  std::string other = "{";
  bool first = true;
  for (const auto& [key, value] : meta.addresses.other) {
    if (!first) other += ", ";
    first = false;
    other += debug_quote(key) + ": " + value;
  }
  other += "}";
  const std::string addresses = DebugStruct("ContractAddresses")
                                    .field("quenteral", address_text(meta.addresses.quenteral))
                                    .field("zol_token", address_text(meta.addresses.zol_token))
                                    .field("usdc_token", address_text(meta.addresses.usdc_token))
                                    .field("other", other)
                                    .finish();
  std::string faucet = "None";
  if (meta.faucet) {
    faucet = "Some(" +
             DebugStruct("Faucet")
                 .field("address", address_text(meta.faucet->address))
                 .field("private_key", "<redacted>")
                 .finish() +
             ")";
  }
  return DebugStruct("DeploymentMeta")
      .field("addresses", addresses)
      .field("chain_id", std::to_string(meta.chain_id))
      .field("eth_rpc_url", debug_quote(meta.eth_rpc_url))
      .field("faucet", faucet)
      .finish();
}

}  // namespace zol::context

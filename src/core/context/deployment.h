// The deployment description file `ethereum/addresses.json`.
//
// The file maps deployment names to descriptions of the deployed contracts.
// The operator context (application_context.h) reads it once per process;
// the functions here take the file path or text explicitly so that they can
// be exercised without touching the process environment.
//
// Shape of one description (unknown keys are ignored; all keys but "faucet"
// are required):
//   "addresses": {"quenteralAddress": A, "zolAddress": A, "usdcAddress": A,
//                 any other key: any JSON value}
//   "chainId":   unsigned 64-bit integer
//   "ethRpcUrl": string
//   "faucet":    absent, null, or {"address": A, "privateKey": 64 hex digits}
// where A is a 20-byte address written as 40 hex digits after an optional
// "0x", in either case.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "primitives/byte_values.h"

namespace zol::context {

struct ContractAddresses {
  primitives::EthAddress quenteral{};   // the main exchange contract
  primitives::EthAddress zol_token{};   // the ZOL token contract
  primitives::EthAddress usdc_token{};  // the USDC token contract
  // Every other key of "addresses", with its value as compact JSON text.
  std::map<std::string, std::string> other;
  friend bool operator==(const ContractAddresses&, const ContractAddresses&) = default;
};

// A test faucet account; read and kept, never used by this library.
struct Faucet {
  primitives::EthAddress address{};
  std::array<std::uint8_t, 32> private_key{};  // secret: never printed
  friend bool operator==(const Faucet&, const Faucet&) = default;
};

struct DeploymentMeta {
  ContractAddresses addresses;
  std::uint64_t chain_id = 0;
  std::string eth_rpc_url;  // kept, not used by this library
  std::optional<Faucet> faucet;
  friend bool operator==(const DeploymentMeta&, const DeploymentMeta&) = default;
};

using Deployments = std::map<std::string, DeploymentMeta, std::less<>>;

// Deepest nesting of JSON values accepted in the file.
inline constexpr int kMaxDeploymentJsonDepth = 32;
// Most JSON values and object keys accepted in the file. A real file holds a
// few dozen; the limit keeps a hostile one from costing many times its size
// in memory.
inline constexpr std::size_t kMaxDeploymentJsonValues = std::size_t(1) << 16;
// Largest deployment file read, in bytes.
inline constexpr std::uintmax_t kMaxDeploymentFileBytes = 16u << 20;

// parse_deployments reads the whole file text. Errors are `Other` errors
// whose text describes the first problem found:
//   not valid JSON: "NUL byte at offset N" for a NUL anywhere (also after a
//     complete document), otherwise the JSON reader's description without
//     its excerpt of the input;
//   "nesting deeper than 32 levels" (kMaxDeploymentJsonDepth) and "more than
//     65536 JSON values" (kMaxDeploymentJsonValues), found while reading,
//     before the rest of the text is looked at;
//   a missing or mistyped field, a malformed address.
[[nodiscard]] Result<Deployments> parse_deployments(std::string_view json_text);

// load_deployment reads `file`, parses it and returns the description named
// `name`. Failures throw InternalError with a message beginning with
//   "Cannot initialize app context without addresses.json" (cannot be read),
//   "Cannot parse addresses.json" (parse_deployments failed, or the file is
//     larger than kMaxDeploymentFileBytes),
//   "CONTRACT_DEPLOYMENT not found in addresses.json" (no entry `name`).
// Emits the debug events "Environment app context ..." and
// "Read from addresses.json: " + debug_form(description).
DeploymentMeta load_deployment(const std::filesystem::path& file, std::string_view name);

// debug_form returns the description's debug form with the faucet's private
// key replaced by "<redacted>".
std::string debug_form(const DeploymentMeta& meta);

}  // namespace zol::context

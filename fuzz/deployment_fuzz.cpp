// The deployment file reader against the JSON reader's own document model.
//
// The reference is the unlimited JSON reader of the same library: a text
// with no NUL byte that it accepts as one JSON document, whose values lie at
// most 32 containers deep, must get past the JSON stage (it may still fail
// on its shape); a deeper one must be refused for its depth; anything the
// reference refuses must be refused. Accepted descriptions must carry the
// reference document's fields, the unknown address keys as its compact
// text. Messages stay short whatever the input.
//
// Input: the file's text.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "context/deployment.h"
#include "fuzz_check.h"
#include "primitives/strict_hex.h"

namespace {

using nlohmann::json;
using zol::fuzz::require;
using zol::fuzz::require_equal;

// deepest returns the largest number of containers enclosing any value of
// `value`, which is enclosed by `enclosing` containers itself.
std::size_t deepest(const json& value, std::size_t enclosing) {
  std::size_t out = enclosing;
  if (value.is_structured())
    for (const auto& child : value) out = std::max(out, deepest(child, enclosing + 1));
  return out;
}

bool is_shape_error(const std::string& message) {
  return message == "expected an object of deployment descriptions" ||
         message.starts_with("deployment ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = zol::context::parse_deployments(text);
  if (!parsed) require(parsed.error().message().size() < 2000, "messages stay short");

  if (text.find('\0') != std::string_view::npos) {
    require(!parsed && parsed.error().message().starts_with("NUL byte at offset "),
            "a NUL byte anywhere is refused");
    return 0;
  }
  json document;
  try {
    document = json::parse(text);
  } catch (const json::exception&) {
    require(!parsed, "text the JSON reader refuses is refused");
    require(!is_shape_error(parsed.error().message()), "refused as JSON, not for its shape");
    return 0;
  }
  if (deepest(document, 0) > std::size_t(zol::context::kMaxDeploymentJsonDepth)) {
    require(!parsed, "a deep document is refused");
    require_equal(parsed.error().message(), "nesting deeper than 32 levels", "depth message");
    return 0;
  }
  if (!parsed) {
    require(is_shape_error(parsed.error().message()),
            "a document within the limits is refused only for its shape");
    return 0;
  }

  require(document.is_object() && document.size() == parsed->size(), "one entry per name");
  for (const auto& [name, meta] : *parsed) {
    const json& description = document.at(name);
    require(meta.chain_id == description.at("chainId").get<std::uint64_t>(), "chainId");
    require(meta.eth_rpc_url == description.at("ethRpcUrl").get<std::string>(), "ethRpcUrl");
    const json& addresses = description.at("addresses");
    const auto address = [&](const char* key) {
      return zol::primitives::parse_address_hex(addresses.at(key).get<std::string>()).value();
    };
    require(meta.addresses.quenteral == address("quenteralAddress"), "quenteralAddress");
    require(meta.addresses.zol_token == address("zolAddress"), "zolAddress");
    require(meta.addresses.usdc_token == address("usdcAddress"), "usdcAddress");
    require(meta.addresses.other.size() + 3 == addresses.size(), "other address keys");
    for (const auto& [key, value] : meta.addresses.other)
      require_equal(value, addresses.at(key).dump(), "other address value");
    const bool faucet = description.contains("faucet") && !description.at("faucet").is_null();
    require(meta.faucet.has_value() == faucet, "faucet presence");
    (void)zol::context::debug_form(meta);
  }
  return 0;
}

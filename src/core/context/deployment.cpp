#include "context/deployment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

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

Result<primitives::EthAddress> read_contract_address(const json& object, std::string_view where,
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
  auto quenteral = read_contract_address(object, inner, "quenteralAddress");
  if (!quenteral) return std::unexpected(quenteral.error());
  auto zol = read_contract_address(object, inner, "zolAddress");
  if (!zol) return std::unexpected(zol.error());
  auto usdc = read_contract_address(object, inner, "usdcAddress");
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
  auto address = read_contract_address(*faucet, inner, "address");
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

// FileDescriptor closes the descriptor it owns, also when reading throws
// (a std::bad_alloc growing the text).
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;  // owned, or negative
};

// Reads the whole file; nullopt with `error` set to the reason on failure.
std::optional<std::string> read_file(const std::filesystem::path& file, std::string& error,
                                     bool& too_large) {
  too_large = false;
  const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char buffer[1 << 14];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    if (text.size() + static_cast<std::size_t>(n) > kMaxDeploymentFileBytes) {
      too_large = true;
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// reader_message keeps the JSON reader's description of a failure without
// its excerpt of the input ("; last read: '...'"): the excerpt can be the
// faucet's private key, or megabytes of an unterminated string. What is left
// is truncated too, as a number token can be as long as the file.
std::string reader_message(std::string_view what) {
  constexpr std::string_view kExcerpt = "; last read: ";
  if (const std::size_t at = what.find(kExcerpt); at != std::string_view::npos)
    what = what.substr(0, at);
  return std::string(truncate_for_message(what));
}

// BoundedDocumentBuilder builds the document from the reader's events and
// stops the reader as soon as a value lies deeper than
// kMaxDeploymentJsonDepth or the document holds more than
// kMaxDeploymentJsonValues values and keys, so a hostile file costs at most
// those limits, never its whole size in memory. (The reader's own callback
// form is not used: it scans the whole enclosing object after every
// object it closes, which is quadratic in an array of objects.)
class BoundedDocumentBuilder {
 public:
  explicit BoundedDocumentBuilder(json& root) : root_(root) {}

  bool null() { return add(json(nullptr)); }
  bool boolean(bool v) { return add(json(v)); }
  bool number_integer(json::number_integer_t v) { return add(json(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return add(json(v)); }
  bool number_float(json::number_float_t v, const json::string_t&) { return add(json(v)); }
  bool string(json::string_t& v) { return add(json(std::move(v))); }
  bool binary(json::binary_t& v) { return add(json(std::move(v))); }
  bool start_object(std::size_t) { return open(json::value_t::object); }
  bool start_array(std::size_t) { return open(json::value_t::array); }
  bool key(json::string_t& k) {
    if (!admit()) return false;
    key_ = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const json::exception& e) {
    failure_ = reader_message(e.what());
    return false;
  }

  // failure describes why the reader stopped.
  const std::string& failure() const { return failure_; }

 private:
  // admit counts one more value or key at the current depth.
  bool admit() {
    if (open_.size() > std::size_t(kMaxDeploymentJsonDepth)) {
      failure_ = "nesting deeper than " + std::to_string(kMaxDeploymentJsonDepth) + " levels";
      return false;
    }
    if (++count_ > kMaxDeploymentJsonValues) {
      failure_ = "more than " + std::to_string(kMaxDeploymentJsonValues) + " JSON values";
      return false;
    }
    return true;
  }

  // place stores `value` in the innermost open container (the root when
  // none is open) and returns where it now lives. Only the innermost
  // container grows, so the pointers in open_ stay valid.
  json* place(json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    json& slot = parent[key_];  // a repeated key keeps its last value
    slot = std::move(value);
    return &slot;
  }

  bool add(json value) {
    if (!admit()) return false;
    place(std::move(value));
    return true;
  }
  bool open(json::value_t type) {
    if (!admit()) return false;
    open_.push_back(place(json(type)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  json& root_;
  std::vector<json*> open_;  // the open containers, outermost first; borrowed
  json::string_t key_;       // the key of the next value of an open object
  std::size_t count_ = 0;
  std::string failure_;
};

// DocumentRelease empties the document, innermost containers first, when it
// goes out of scope. Destroying a JSON container that holds values
// allocates (the reader's destructor moves them onto a heap stack), which
// terminates the process when memory is exhausted, as it may be when an
// exception unwinds through here; containers emptied first hold nothing to
// move. The builder bounds the depth, and with it the recursion.
class DocumentRelease {
 public:
  explicit DocumentRelease(json& document) : document_(document) {}
  DocumentRelease(const DocumentRelease&) = delete;
  DocumentRelease& operator=(const DocumentRelease&) = delete;
  ~DocumentRelease() { empty(document_); }

 private:
  static void empty(json& value) noexcept {
    if (value.is_object()) {
      for (auto& entry : value.get_ref<json::object_t&>()) empty(entry.second);
    } else if (value.is_array()) {
      for (json& element : value.get_ref<json::array_t&>()) empty(element);
    }
    value.clear();
  }

  json& document_;  // borrowed; outlives this object
};

std::string address_text(const primitives::EthAddress& address) {
  return "0x" + hex_encode(address);
}

}  // namespace

Result<Deployments> parse_deployments(std::string_view json_text) {
  // The JSON reader takes a NUL byte for the end of its input and would
  // accept anything after it. No JSON text holds a raw NUL (inside strings
  // it must be escaped), so one anywhere means the file is not JSON.
  if (const std::size_t nul = json_text.find('\0'); nul != std::string_view::npos)
    return std::unexpected(Error::other("NUL byte at offset " + std::to_string(nul)));
  json document;
  const DocumentRelease release(document);
  BoundedDocumentBuilder builder(document);
  if (!json::sax_parse(json_text, &builder, json::input_format_t::json, /*strict=*/true))
    return std::unexpected(Error::other(builder.failure()));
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

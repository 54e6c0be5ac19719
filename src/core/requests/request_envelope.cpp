/*
 * Writes every request as an ordered JSON envelope {"t": tag, "c": content}, with each tag taken
 * from kRequestTag so that request_reader.cpp looks for the same names. The per-record overloads
 * build the content, and most of them wrap it through command(). The overloads for Cmd, AdminCmd,
 * ClientRequest and Request dispatch with std::visit down to those per-record overloads, and
 * client intents go to the overloads from intent_json.h. ordered_json keeps insertion order, so
 * members appear in the order they are set here.
 */
#include "requests/request_envelope.h"

#include <nlohmann/json.hpp>
#include <string_view>

#include "requests/intent_json.h"
#include "requests/request_tags.h"

namespace zol::requests {
namespace {

using Json = nlohmann::ordered_json;

// "t" is inserted before "c", so every written envelope lists the tag first.
Json command(std::string_view variant, Json content) {
  Json out = Json::object();
  out["t"] = variant;
  out["c"] = std::move(content);
  return out;
}

// Shared by AdvanceTime's content and by the "time" member of both epoch commands, so all three
// write the same two members.
Json time_content(const StampedTimeValue& time) {
  Json c = Json::object();
  c["value"] = time.value;
  c["timestamp"] = time.timestamp;
  return c;
}

// Each key takes its own dictionary form, and an empty list gives [].
Json keys_content(const std::vector<specs::TradableProductKey>& keys) {
  Json out = Json::array();
  for (const specs::TradableProductKey& key : keys) out.push_back(specs::to_json(key));
  return out;
}

}  // namespace

// Amounts are written as decimal text rather than as JSON numbers, and the reader parses them back
// from that text.
Json to_json(const IndexPrice& price) {
  Json c = Json::object();
  c["symbol"] = primitives::product_symbol_text(price.symbol);
  c["price"] = decimal::to_string(price.price);
  c["prevPrice"] = decimal::to_string(price.prev_price);
  c["metadata"] = accounting::price_metadata_to_json(price.metadata);
  c["timestamp"] = price.timestamp;
  return command(kRequestTag<IndexPrice>, std::move(c));
}

Json to_json(const Block& block) {
  // Block's content is a bare text, not a dict. It is whatever block_quantity makes of the number,
  // and the reader accepts only "0x" followed by hex digits without leading zeros.
  return command(kRequestTag<Block>, block_quantity(block.number));
}

Json to_json(const StampedTimeValue& time) {
  return command(kRequestTag<StampedTimeValue>, time_content(time));
}

Json to_json(const AdvanceEpoch& advance) {
  Json c = Json::object();
  c["epochId"] = advance.epoch_id;
  c["time"] = time_content(advance.time);
  return command(kRequestTag<AdvanceEpoch>, std::move(c));
}

Json to_json(const AdvanceSettlementEpoch& advance) {
  Json c = Json::object();
  c["epochId"] = advance.epoch_id;
  c["time"] = time_content(advance.time);
  Json actions = Json::array();
  // Each action is written with its own to_json overload, and list order is kept.
  for (const SettlementActionValue& action : advance.actions) actions.push_back(to_json(action));
  c["actions"] = std::move(actions);
  return command(kRequestTag<AdvanceSettlementEpoch>, std::move(c));
}

Json to_json(const MintPriceCheckpoint& checkpoint) {
  Json c = Json::object();
  c["timeValue"] = checkpoint.time_value;
  return command(kRequestTag<MintPriceCheckpoint>, std::move(c));
}

Json to_json(const UpdateProductListings& listings) {
  Json c = Json::object();
  c["additions"] = keys_content(listings.additions);
  c["removals"] = keys_content(listings.removals);
  return command(kRequestTag<UpdateProductListings>, std::move(c));
}

Json to_json(const Cmd& cmd) {
  return std::visit(
      [](const auto& value) -> Json {
        // Genesis carries no content, so its envelope is {"t": "Genesis"} with no "c". It is the
        // only command here that does not go through command().
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, GenesisCmd>)
          return Json{{"t", kGenesisTag}};
        else
          return to_json(value);
      },
      cmd);
}

Json to_json(const AdminCmd& cmd) {
  // AdminCmd has a single alternative, so this std::get cannot fail.
  const DisasterRecovery& recovery = std::get<DisasterRecovery>(cmd);
  Json c = Json::object();
  c["requestIndex"] = recovery.request_index;
  Json signatures = Json::array();
  for (const Signature& signature : recovery.signatures)
    signatures.push_back(primitives::to_text(signature));
  c["signatures"] = std::move(signatures);
  return command(kDisasterRecoveryTag, std::move(c));
}

Json to_json(const ClientRequest& request) {
  // No family marker is added here or in the Request overload, so the variant tag alone tells a
  // reader which request a document is.
  return std::visit([](const auto& intent) { return to_json(intent); }, request);
}

Json to_json(const Request& request) {
  return std::visit([](const auto& family) { return to_json(family); }, request);
}

}  // namespace zol::requests

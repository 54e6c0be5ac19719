/*
 * Writes each client intent as an ordered JSON request with the variant tag under "t" and the
 * fields under "c". ordered_json keeps insertion order, so the order of the assignments in each
 * to_json fixes the key order of the output. Every field goes through a primitives, accounting or
 * decimal text helper, and request then wraps the content with the tag from kRequestTag.
 */
#include "requests/intent_json.h"

#include <nlohmann/json.hpp>
#include <string>

#include "requests/request_tags.h"

namespace zol::requests {
namespace {

using Json = nlohmann::ordered_json;

// "t" is inserted before "c", so the tag always serializes first. The content is moved in rather
// than copied.
Json request(std::string_view variant, Json content) {
  Json out = Json::object();
  out["t"] = variant;
  out["c"] = std::move(content);
  return out;
}

// An absent session-key signature still yields the key, with a JSON null value, so the key set of
// Order and CancelOrder requests never varies.
Json optional_signature(const std::optional<Signature>& signature) {
  return signature ? Json(primitives::to_text(*signature)) : Json(nullptr);
}

}  // namespace

Json to_json(const OrderIntent& intent) {
  Json c = Json::object();
  c["symbol"] = primitives::product_symbol_text(intent.symbol);
  c["strategy"] = accounting::strategy_id_text(intent.strategy);
  c["side"] = primitives::order_side_name(intent.side);
  // The order type is written as its external number, not a name, unlike "side", which uses the
  // side's name.
  c["orderType"] = order_type_number(intent.order_type);
  c["nonce"] = primitives::to_text(intent.nonce);
  // Amounts are written as the recorded amount's decimal text. This differs from the EIP-712
  // words, which carry value * 10^6 as an integer.
  c["amount"] = decimal::to_string(intent.amount);
  c["price"] = decimal::to_string(intent.price);
  c["stopPrice"] = decimal::to_string(intent.stop_price);
  // "sessionKeySignature" goes before "signature", following declaration order.
  c["sessionKeySignature"] = optional_signature(intent.session_key_signature);
  c["signature"] = primitives::to_text(intent.signature);
  return request(kRequestTag<OrderIntent>, std::move(c));
}

Json to_json(const CancelOrderIntent& intent) {
  Json c = Json::object();
  c["symbol"] = primitives::product_symbol_text(intent.symbol);
  c["orderHash"] = primitives::to_text(intent.order_hash);
  c["nonce"] = primitives::to_text(intent.nonce);
  c["sessionKeySignature"] = optional_signature(intent.session_key_signature);
  c["signature"] = primitives::to_text(intent.signature);
  return request(kRequestTag<CancelOrderIntent>, std::move(c));
}

Json to_json(const CancelAllIntent& intent) {
  Json c = Json::object();
  c["symbol"] = primitives::product_symbol_text(intent.symbol);
  c["strategy"] = accounting::strategy_id_text(intent.strategy);
  c["nonce"] = primitives::to_text(intent.nonce);
  // Only OrderIntent and CancelOrderIntent have a session-key field. This and the remaining
  // intents write "signature" alone.
  c["signature"] = primitives::to_text(intent.signature);
  return request(kRequestTag<CancelAllIntent>, std::move(c));
}

Json to_json(const WithdrawIntent& intent) {
  Json c = Json::object();
  c["strategyId"] = accounting::strategy_id_text(intent.strategy_id);
  c["currency"] = primitives::to_text(intent.currency);
  c["amount"] = decimal::to_string(intent.amount);
  c["nonce"] = primitives::to_text(intent.nonce);
  c["signature"] = primitives::to_text(intent.signature);
  return request(kRequestTag<WithdrawIntent>, std::move(c));
}

Json to_json(const WithdrawZOLIntent& intent) {
  Json c = Json::object();
  c["amount"] = decimal::to_string(intent.amount);
  c["nonce"] = primitives::to_text(intent.nonce);
  c["signature"] = primitives::to_text(intent.signature);
  return request(kRequestTag<WithdrawZOLIntent>, std::move(c));
}

Json to_json(const InsuranceFundWithdrawIntent& intent) {
  Json c = Json::object();
  c["currency"] = primitives::to_text(intent.currency);
  c["amount"] = decimal::to_string(intent.amount);
  c["nonce"] = primitives::to_text(intent.nonce);
  c["signature"] = primitives::to_text(intent.signature);
  return request(kRequestTag<InsuranceFundWithdrawIntent>, std::move(c));
}

Json to_json(const ProfileUpdate& intent) {
  Json c = Json::object();
  // "nonce" precedes "payFeesInZol" here, matching declaration order, even though the EIP-712 type
  // string puts the bool first.
  c["nonce"] = primitives::to_text(intent.nonce);
  c["payFeesInZol"] = intent.pay_fees_in_zol;
  c["signature"] = primitives::to_text(intent.signature);
  return request(kRequestTag<ProfileUpdate>, std::move(c));
}

}  // namespace zol::requests

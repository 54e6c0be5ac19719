// zol_python.common.requests: the operator commands and settlement actions.
//
// Requests compare by identity and have no deep copy; only the settlement
// action, a value carried inside them, has equality and a hash.
#include "requests.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bind/class_builder.h"
#include "bind/json.h"
#include "byte_values.h"
#include "decimal.h"
#include "exceptions.h"
#include "list_of.h"
#include "product_symbol.h"
#include "request_document.h"
#include "requests/request_envelope.h"
#include "specs.h"
#include "submodules.h"

namespace zol::py {

namespace {

// The metadata of an index price, given in its dictionary form.
struct PriceMetadataArg {
  // The core metadata record, already read and checked by the converter below, so make_index_price
  // can move it into the IndexPrice without further checks.
  accounting::PriceMetadata value;
};

}  // namespace

template <>
struct Converter<PriceMetadataArg> {
  static constexpr const char* kArgAnnotation = "dict[str, Any]";
  // A dict that is not plain data is the JSON reader's ValueError; one that
  // does not match the metadata's form is ZolCommonError with the core
  // reader's message.
  static Converted<PriceMetadataArg> from_py(PyObject* obj) {
    // First stage: JsonArg turns the dict into plain JSON. Its failure is passed on unchanged, so
    // the caller sees the JSON reader's own exception type rather than ZolCommonError.
    Converted<JsonArg> json = Converter<JsonArg>::from_py(obj);
    if (!json) return std::unexpected(std::move(json.error()));
    // Second stage: the core reader matches the JSON against the metadata's form, and core_failure
    // turns its error into ZolCommonError carrying the reader's message.
    zol::Result<accounting::PriceMetadata> metadata =
        accounting::price_metadata_from_json(json->value);
    if (!metadata) return std::unexpected(core_failure(metadata.error()));
    return PriceMetadataArg{std::move(*metadata)};
  }
};

namespace {

using primitives::StampedTimeValue;
using requests::AdvanceEpoch;
using requests::AdvanceSettlementEpoch;
using requests::Block;
using requests::IndexPrice;
using requests::MintPriceCheckpoint;
using requests::SettlementAction;
using requests::UpdateProductListings;

// Shared by every request class, so the json property of each is the core to_json of that record
// type.
template <class T>
nlohmann::ordered_json request_json(const T& request) {
  return requests::to_json(request);
}

template <class T>
std::string request_debug_text(const T& request) {
  return requests::debug_form(request);
}

// Gives a request class its json property, a from_json class method whose single parameter is
// named "ob", and a repr from the core debug form. It must run after the class's constructor and
// properties are set on the builder and before add_to.
template <class T>
void add_request_members(ClassBuilder<T>& builder) {
  builder.property(property<"json", &request_json<T>>())
      .def(class_method<"from_json", &request_from_json<T>, "ob">(kFromJsonDoc))
      .template repr<&request_debug_text<T>>();
}

// The AdvanceTime constructor: value and timestamp are stored in that order, matching the keyword
// names given at registration.
StampedTimeValue make_advance_time(std::uint64_t value, std::int64_t timestamp) {
  return {value, timestamp};
}

// ListOf has already refused a str or any element that is not a SettlementAction instance. Each
// wrapper's inner value is moved into the epoch in the caller's order, so actions [a, b] are
// stored as a then b.
AdvanceSettlementEpoch make_advance_settlement_epoch(std::uint64_t epoch_id,
                                                     StampedTimeValue time,
                                                     ListOf<SettlementAction> actions) {
  AdvanceSettlementEpoch out{epoch_id, time, {}};
  out.actions.reserve(actions.values.size());
  for (SettlementAction& action : actions.values) out.actions.push_back(std::move(action.inner));
  return out;
}

// The stored type is the core value, not the bound class, so each value is wrapped anew into a
// vector built on every call; changing the returned values leaves self.actions as it was.
std::vector<SettlementAction> settlement_actions(const AdvanceSettlementEpoch& self) {
  std::vector<SettlementAction> out;
  out.reserve(self.actions.size());
  for (const requests::SettlementActionValue& action : self.actions) out.push_back({action});
  return out;
}

Block make_block(std::uint64_t number) { return {number}; }

// symbol arrives parsed by ProductSymbolArg (a ProductSymbol or a str) and metadata by
// PriceMetadataArg, so argument conversion raises any failure and this function only assembles the
// record.
IndexPrice make_index_price(ProductSymbolArg symbol, decimal::UnscaledI128 price,
                            decimal::UnscaledI128 prev_price, PriceMetadataArg metadata,
                            std::uint64_t timestamp) {
  return {symbol.value, price, prev_price, std::move(metadata.value), timestamp};
}

// Gives the metadata property the dictionary form written by price_metadata_to_json, since the
// stored metadata is a core record and not a bound class.
nlohmann::ordered_json index_price_metadata(const IndexPrice& self) {
  return accounting::price_metadata_to_json(self.metadata);
}

primitives::Bytes25 index_price_hash(const IndexPrice& self) {
  return requests::index_price_hash(self);
}

// Both lists are vectors of TradableProductKey instances whose storage is moved straight into the
// record: additions first, removals second.
UpdateProductListings make_listings(ListOf<specs::TradableProductKey> additions,
                                    ListOf<specs::TradableProductKey> removals) {
  return {std::move(additions.values), std::move(removals.values)};
}

// FuturesExpiry is a class method rather than a class constant because it carries a quarter; the
// three data-free actions are constants.
SettlementAction futures_expiry(specs::Quarter quarter) {
  return {requests::FuturesExpiry{quarter}};
}

// Returns the quarter only when the action holds FuturesExpiry; for TradeMining, PnlRealization or
// FundingDistribution it returns nullopt.
std::optional<specs::Quarter> action_futures_quarter(const SettlementAction& self) {
  if (const auto* expiry = std::get_if<requests::FuturesExpiry>(&self.inner)) return expiry->quarter;
  return std::nullopt;
}

// The cast selects the SettlementAction overload of hash_append as a function pointer so it can be
// passed as the record_hash template argument.
constexpr auto kSettlementActionHash =
    static_cast<void (*)(SipHasher13&, const SettlementAction&)>(&requests::hash_append);

}  // namespace

void register_requests(Module& module) {
  {
    ClassBuilder<AdvanceEpoch> b;
    b.record_constructor()
        .property(member<"epoch_id", &AdvanceEpoch::epoch_id>())
        .property(member<"time", &AdvanceEpoch::time>());
    add_request_members(b);
    b.add_to(module);
  }
  {
    // AdvanceTime is a primitives record, so json, from_json and repr are listed one by one here
    // instead of through add_request_members, and the cast selects its debug_form overload.
    ClassBuilder<StampedTimeValue> b;
    b.constructor<&make_advance_time, "value", "timestamp">()
        .property(member<"value", &StampedTimeValue::value>())
        .property(member<"timestamp", &StampedTimeValue::timestamp>())
        .property(property<"json", &request_json<StampedTimeValue>>())
        .def(class_method<"from_json", &request_from_json<StampedTimeValue>, "ob">(kFromJsonDoc))
        .repr<static_cast<std::string (*)(const StampedTimeValue&)>(&primitives::debug_form)>()
        .add_to(module);
  }
  {
    // actions is a computed property rather than a member because the epoch stores core
    // SettlementActionValue items, which settlement_actions wraps.
    ClassBuilder<AdvanceSettlementEpoch> b;
    b.constructor<&make_advance_settlement_epoch, "epoch_id", "time", "actions">()
        .property(member<"epoch_id", &AdvanceSettlementEpoch::epoch_id>("The settlement epoch id"))
        .property(member<"time", &AdvanceSettlementEpoch::time>())
        .property(property<"actions", &settlement_actions>(
            "The list of actions covered by this settlement epoch"));
    add_request_members(b);
    b.add_to(module);
  }
  {
    // Block takes its number only through the constructor; it gets no number property here.
    ClassBuilder<Block> b(
        "A block number from Ethereum. A single block producer sequences blocks together with "
        "the other requests, so that every execution operator applies Ethereum events in the "
        "same order. Some events (deposits) may only be processed on confirmed blocks; the "
        "consumer counts confirmations during execution, and the producer only posts block "
        "numbers.");
    b.constructor<&make_block, "number">();
    add_request_members(b);
    b.add_to(module);
  }
  {
    ClassBuilder<IndexPrice> b(
        "An index price is the price update of an instrument coming from the price feed.\n\n"
        "It is signed by the price feed's enclave.");
    b.constructor<&make_index_price, "symbol", "price", "prev_price", "metadata", "timestamp">()
        .property(member<"symbol", &IndexPrice::symbol>("Symbol of the instrument"))
        .property(member<"price", &IndexPrice::price>("Current market price in the source exchange"))
        .property(member<"prev_price", &IndexPrice::prev_price>(
            "The previous price update. Useful to prove that no prices were skipped."))
        .property(property<"metadata", &index_price_metadata>(
            "Additional metadata required by the price feed to initialize"))
        .property(member<"timestamp", &IndexPrice::timestamp>())
        .def(method<"hash", &index_price_hash>(
            "The index price hash, the key of the market's price item: the first 25 bytes of the "
            "Keccak-256 digest of the ABI encoding of (symbol, price, prev_price, metadata, "
            "timestamp), as \"0x\" and 50 lower-case hex digits."));
    add_request_members(b);
    b.add_to(module);
  }
  {
    ClassBuilder<MintPriceCheckpoint> b;
    b.record_constructor().property(member<"time_value", &MintPriceCheckpoint::time_value>());
    add_request_members(b);
    b.add_to(module);
  }
  {
    ClassBuilder<UpdateProductListings> b(
        "Sent by the operator's clock tick, from the current wall-clock time, to add products to "
        "or remove them from the exchange's listings (for example, the futures of one specs "
        "class are listed at different times).");
    b.constructor<&make_listings, "additions", "removals">()
        .property(member<"additions", &UpdateProductListings::additions>())
        .property(member<"removals", &UpdateProductListings::removals>());
    add_request_members(b);
    b.add_to(module);
  }
  // Built in one expression without add_request_members, so SettlementAction has no json or
  // from_json. structural_eq and record_hash give it the equality and hash the requests lack.
  ClassBuilder<SettlementAction>()
      .class_constants({{"TradeMining", {requests::TradeMining{}}},
                        {"PnlRealization", {requests::PnlRealization{}}},
                        {"FundingDistribution", {requests::FundingDistribution{}}}})
      .def(class_method<"FuturesExpiry", &futures_expiry, "quarter">())
      .def(method<"futures_quarter", &action_futures_quarter>())
      .repr<static_cast<std::string (*)(const SettlementAction&)>(&requests::debug_form)>()
      .structural_eq()
      .record_hash<kSettlementActionHash>()
      .add_to(module);
}

}  // namespace zol::py

// The request envelope: every request the exchange sequences, in one of
// three families, written as {"t": variant name, "c": content} with no
// marker for the family. A variant without content has only "t".
//
//   client requests  the seven intents (intent_json.h)
//   operator (Cmd)   Genesis (no content), IndexPrice, Block (a hex
//                    quantity text), AdvanceTime, AdvanceEpoch,
//                    AdvanceSettlementEpoch, PriceCheckpoint,
//                    UpdateProductListings
//   admin            DisasterRecovery {"requestIndex", "signatures"}
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "requests/intents.h"
#include "requests/operator_requests.h"

namespace zol::requests {

struct GenesisCmd {};

using Cmd = std::variant<GenesisCmd, IndexPrice, Block, StampedTimeValue, AdvanceEpoch,
                         AdvanceSettlementEpoch, MintPriceCheckpoint, UpdateProductListings>;

struct DisasterRecovery {
  std::uint64_t request_index = 0;
  std::vector<Signature> signatures;
};
using AdminCmd = std::variant<DisasterRecovery>;

using ClientRequest = std::variant<OrderIntent, CancelOrderIntent, CancelAllIntent,
                                   WithdrawIntent, WithdrawZOLIntent, InsuranceFundWithdrawIntent,
                                   ProfileUpdate>;

using Request = std::variant<ClientRequest, Cmd, AdminCmd>;

// to_json returns the envelope of one operator command: "IndexPrice" {symbol,
// price, prevPrice, metadata, timestamp}; "Block" "0x1a"; "AdvanceTime"
// {value, timestamp}; "AdvanceEpoch" {epochId, time}; "AdvanceSettlementEpoch"
// {epochId, time, actions}; "PriceCheckpoint" {timeValue};
// "UpdateProductListings" {additions, removals}, each key as its dictionary
// form. Amounts are the recorded amount's text.
nlohmann::ordered_json to_json(const IndexPrice& price);
nlohmann::ordered_json to_json(const Block& block);
nlohmann::ordered_json to_json(const StampedTimeValue& time);
nlohmann::ordered_json to_json(const AdvanceEpoch& advance);
nlohmann::ordered_json to_json(const AdvanceSettlementEpoch& advance);
nlohmann::ordered_json to_json(const MintPriceCheckpoint& checkpoint);
nlohmann::ordered_json to_json(const UpdateProductListings& listings);

// The envelope of any request of its family.
nlohmann::ordered_json to_json(const Cmd& cmd);
nlohmann::ordered_json to_json(const AdminCmd& cmd);
nlohmann::ordered_json to_json(const ClientRequest& request);
nlohmann::ordered_json to_json(const Request& request);

}  // namespace zol::requests

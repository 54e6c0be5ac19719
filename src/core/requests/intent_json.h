// Dictionary forms of the client intents.
//
// An intent is written as a client request: {"t": variant name, "c": the
// intent's fields}. Field names are camelCase in declaration order. Symbols,
// strategy ids and order hashes appear as their texts, "side" as "Bid" or
// "Ask", "orderType" as its external number, nonces, addresses and
// signatures as "0x" + lower-case hex, amounts as the recorded amount's
// decimal text, an absent session key signature as null.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "requests/intents.h"

namespace zol::requests {

// to_json returns {"t": ..., "c": {...}}; "t" is "Order", "CancelOrder",
// "CancelAll", "Withdraw", "WithdrawZOL", "InsuranceFundWithdraw" or
// "ProfileUpdate".
nlohmann::ordered_json to_json(const OrderIntent& intent);
nlohmann::ordered_json to_json(const CancelOrderIntent& intent);
nlohmann::ordered_json to_json(const CancelAllIntent& intent);
nlohmann::ordered_json to_json(const WithdrawIntent& intent);
nlohmann::ordered_json to_json(const WithdrawZOLIntent& intent);
nlohmann::ordered_json to_json(const InsuranceFundWithdrawIntent& intent);
nlohmann::ordered_json to_json(const ProfileUpdate& intent);

}  // namespace zol::requests

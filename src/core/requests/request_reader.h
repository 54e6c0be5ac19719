// Requests read back from their dictionary forms: the exact inverse of
// to_json (intent_json.h, request_envelope.h), so that
// from_json<T>(to_json(x)) == x field for field.
//
// A document is the envelope {"t": variant name, "c": content} of one
// record type; each member holds what the writer gives it (texts for
// symbols, hex values and amounts, ints, bools, None for an absent session
// key signature) and is read with the parser that the record's constructor
// uses for that field, so an amount text is recorded (6 places) like a
// constructor argument. Nested forms of their own (price metadata,
// tradable product keys) are read by their readers.
//
// Errors are `Other` errors naming the path of the offending member
// (detail/document_reader.h): "c.amount: Invalid value for decimal",
// "c.extra: unknown member", "t: unknown tag 'Foo'", "t: expected 'Order',
// got 'CancelOrder'" (a tag of another request).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "base/error.h"

namespace zol::requests {

// Defined for OrderIntent, CancelOrderIntent, CancelAllIntent,
// WithdrawIntent, WithdrawZOLIntent, InsuranceFundWithdrawIntent,
// ProfileUpdate, IndexPrice, Block, StampedTimeValue (AdvanceTime),
// AdvanceEpoch, AdvanceSettlementEpoch, MintPriceCheckpoint and
// UpdateProductListings.
template <class T>
[[nodiscard]] Result<T> from_json(const nlohmann::ordered_json& document);

}  // namespace zol::requests

// Readers of the serialized (dictionary / JSON) forms of keys and
// parameters, the inverse of the to_json functions.
//
// Each reader wants a JSON object; members it does not know are ignored.
// Errors are Serialization errors ("Serialization or deserialization
// failed: " + what was wrong), except that a key that cannot exist keeps
// the error of the function that makes it (make_specs_key,
// make_tradable_product_key).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "base/error.h"
#include "specs/specs_key.h"
#include "specs/tradable_product.h"

namespace zol::specs {

// specs_key_from_json reads {"kind": "SINGLENAMEPERP", "name": "ETHP"}.
[[nodiscard]] Result<SpecsKey> specs_key_from_json(const nlohmann::ordered_json& json);

// parameters_from_json reads {"t": "QuarterlyExpiryFuture", "c": "March"}.
[[nodiscard]] Result<TradableProductParameters> parameters_from_json(
    const nlohmann::ordered_json& json);

// tradable_product_key_from_json reads {"specs": {...}, "parameters": {...}
// or null}; a missing "parameters" member is read as null.
[[nodiscard]] Result<TradableProductKey> tradable_product_key_from_json(
    const nlohmann::ordered_json& json);

}  // namespace zol::specs

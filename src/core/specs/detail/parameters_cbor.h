// The CBOR part of tradable product key payloads.
//
// Absent parameters are CBOR null (f6). A future's quarter q is the packed
// map {0: 0, 1: q} (a2 00 00 01 q): key 0 holds the variant's index (the one
// variant, QuarterlyExpiryFuture, is 0), key 1 the quarter's discriminant.
// The reader also takes the named form {"t": "QuarterlyExpiryFuture",
// "c": "March"} (too long to fit in a key, but the same value).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "specs/quarter.h"

namespace zol::specs::detail {

// encode_parameters_cbor returns f6, or a2 00 00 01 q, written by libcbor's
// streaming encoders; only the result is allocated (std::bad_alloc).
std::vector<std::uint8_t> encode_parameters_cbor(std::optional<Quarter> quarter);

// decode_parameters_cbor reads exactly `bytes` as one of the forms above, in
// the canonical encoding (shortest heads, definite lengths, keys in the
// order shown), so that what it accepts encodes back to the same bytes.
// Every length is checked against the input before anything is read, and
// nothing is allocated for it. Error: Serialization ("Serialization or
// deserialization failed: CBOR ...") naming the byte offset and what was
// wrong, including bytes left over after the value.
[[nodiscard]] Result<std::optional<Quarter>> decode_parameters_cbor(
    std::span<const std::uint8_t> bytes);

}  // namespace zol::specs::detail

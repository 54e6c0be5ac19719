// The typed-data document of an EIP-712 struct as the dict wallets take
// (eth-account's encode_typed_data(full_message=...), eth_signTypedData_v4).
#pragma once

#include "bind/convert.h"
#include "eip712/typed_data.h"

namespace zol::py {

// A dict {"types", "primaryType", "domain", "message"}. Each member's word
// reads by its declared type: bytes32 as "0x" + 64 lower-case hex digits,
// uint<N> as int, address as "0x" + 40 lower-case hex digits, bool as bool.
template <>
struct Converter<eip712::TypedData> {
  static constexpr const char* kResultAnnotation = "dict[str, Any]";
  static Ref to_py(const eip712::TypedData& value);
};

}  // namespace zol::py

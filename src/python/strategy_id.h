// The strategy id argument and value: Python passes and receives the
// strategy's name as a str.
#pragma once

#include "accounting/strategy_id.h"
#include "bind/convert.h"
#include "exceptions.h"

namespace zol::py {

// A name of 32 or more UTF-8 bytes is reported as ZolCommonError with the
// short-text message.
template <>
struct Converter<accounting::StrategyId> {
  static constexpr const char* kTypeName = "str";
  static Converted<accounting::StrategyId> from_py(PyObject* obj) {
    Converted<std::string_view> text = Converter<std::string_view>::from_py(obj);
    if (!text) return std::unexpected(std::move(text.error()));
    zol::Result<accounting::StrategyId> id = accounting::parse_strategy_id(*text);
    if (!id) return std::unexpected(core_failure(id.error()));
    return *id;
  }
  static Ref to_py(const accounting::StrategyId& id) {
    return Converter<std::string>::to_py(accounting::strategy_id_text(id));
  }
};

}  // namespace zol::py

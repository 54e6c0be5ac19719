// zol_python.common.enums: enumerations shared by requests and state.
#include "enums.h"

#include "bind/class_builder.h"
#include "decimal.h"
#include "exceptions.h"
#include "submodules.h"

namespace zol::py {
namespace {

using accounting::PositionSide;
using accounting::PriceDirection;
using accounting::TradeSide;
using primitives::OrderSide;
using requests::OrderType;

// OrderSide is built from a name. A name parse_order_side rejects comes back as its Error, which
// reaches Python as ZolCommonError.
zol::Result<OrderSide> make_order_side(std::string_view name) {
  return primitives::parse_order_side(name);
}

// amount and price are DecimalInstance, so trading_fee accepts only Decimal instances, not str,
// int or float. self is the maker or taker side whose fee is computed.
zol::decimal::Decimal trading_fee(const TradeSide& self, DecimalInstance amount,
                                  DecimalInstance price) {
  return accounting::trading_fee(self, amount.value, price.value);
}

}  // namespace

void register_enums(Module& module) {
  // OrderSide has both a constructor by name and the two enumeration members.
  ClassBuilder<OrderSide>()
      .constructor<&make_order_side, "name">()
      .enumeration({{"Bid", OrderSide::kBid}, {"Ask", OrderSide::kAsk}})
      .add_to(module);

  // Not a simple enumeration: no constructor, no int(), equal only to the
  // same kind with the same post-only flag, shown in its debug form.
  ClassBuilder<OrderType>()
      .class_constants({{"Limit", OrderType::kLimit},
                        {"Market", OrderType::kMarket},
                        {"StopLimit", OrderType::kStopLimit},
                        {"PostOnlyLimit", OrderType::kPostOnlyLimit}})
      .repr<&requests::debug_form>()
      .structural_eq()
      .add_to(module);

  // PositionSide registers only its three members and no constructor.
  ClassBuilder<PositionSide>()
      .enumeration({{"Empty", PositionSide::kEmpty},
                    {"Long", PositionSide::kLong},
                    {"Short", PositionSide::kShort}})
      .add_to(module);

  // TradeSide is the only enumeration here given a method; trading_fee takes the side as self.
  ClassBuilder<TradeSide>()
      .enumeration({{"Maker", TradeSide::kMaker}, {"Taker", TradeSide::kTaker}})
      .def(method<"trading_fee", &trading_fee, "amount", "price">())
      .add_to(module);

  // PriceDirection has four members, including Unknown alongside Up, Down and Flat.
  ClassBuilder<PriceDirection>(
      "Direction of the price movement compared to the last price update executed.")
      .enumeration({{"Up", PriceDirection::kUp},
                    {"Down", PriceDirection::kDown},
                    {"Flat", PriceDirection::kFlat},
                    {"Unknown", PriceDirection::kUnknown}})
      .add_to(module);
}

}  // namespace zol::py

"""Leak families of zol_python.common.enums."""
from leak_families.registry import family, raises


@family
def order_side():
    from zol_python.common import ZolCommonError
    from zol_python.common.enums import OrderSide

    # Texts of their own: the interned literal "Ask" is also the member's
    # attribute name, whose count the interpreter's attribute cache moves.
    bid, name, wrong = OrderSide.Bid, "".join(["A", "sk"]), "".join(["b", "id"])

    def one_round():
        OrderSide(name), repr(bid), int(bid), bid == OrderSide.Ask, bid == 0, bid != 1
        raises(ZolCommonError, OrderSide, wrong)
        raises(TypeError, OrderSide, 0)

    return one_round, [OrderSide, ZolCommonError, bid, name, wrong]


@family
def trade_enums():
    from zol_python.common.enums import OrderType, PositionSide, PriceDirection, TradeSide
    from zol_python.decimal import Decimal

    amount, price, largest, integer = Decimal("1.5"), Decimal(2000), Decimal(2**96 - 1), 1
    variants = [PositionSide.Empty, PositionSide.Long, TradeSide.Maker, TradeSide.Taker,
                PriceDirection.Up, PriceDirection.Unknown]

    def one_round():
        for variant in variants:
            repr(variant), int(variant), hash(variant), variant == integer, variant != variant
        TradeSide.Taker.trading_fee(amount, price), TradeSide.Maker.trading_fee(amount, price)
        repr(OrderType.PostOnlyLimit), OrderType.Limit == OrderType.Market
        OrderType.StopLimit != integer
        raises(TypeError, TradeSide.Taker.trading_fee, amount, integer)
        raises("InternalError", TradeSide.Taker.trading_fee, largest, largest)
        raises(TypeError, int, OrderType.Market)
        raises(TypeError, hash, OrderType.Market)
        raises(TypeError, lambda: PositionSide.Long < PositionSide.Short)
        raises(TypeError, PositionSide)
        raises(TypeError, OrderType)

    return one_round, [OrderType, PositionSide, PriceDirection, TradeSide, amount, price,
                       largest, integer, *variants]

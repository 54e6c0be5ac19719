"""Leak families of zol_python.common.enums."""
from leak_families.registry import family, raises


@family
def order_side():
    from zol_python.common import ZolCommonError
    from zol_python.common.enums import OrderSide

    bid, name, wrong = OrderSide.Bid, "Ask", "bid"

    def one_round():
        OrderSide(name), repr(bid), int(bid), bid == OrderSide.Ask, bid == 0, bid != 1
        raises(ZolCommonError, OrderSide, wrong)
        raises(TypeError, OrderSide, 0)

    return one_round, [OrderSide, ZolCommonError, bid, name, wrong]

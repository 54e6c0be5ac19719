"""Leak families of the classes and functions of zol_python.common itself."""
import copy

from leak_families.deployment import USDC, ZOL
from leak_families.registry import family, raises, read_properties


@family
def product_symbol():
    from zol_python.common import ProductSymbol, ZolCommonError

    perpetual, future, kind_alone = ProductSymbol("ETHP"), ProductSymbol("ETHFH"), ProductSymbol("PX")
    no_quarter = ProductSymbol("ETHFQ")
    text, lower, long_text = "BTCP", "ethp", "E" * 100 + "P"

    def one_round():
        ProductSymbol(text), str(future), repr(future), len(perpetual), hash(perpetual)
        perpetual == future, perpetual != future, copy.deepcopy(future)
        perpetual.is_perpetual(), future.is_future(), str(kind_alone)
        future.futures_quarter(), perpetual.futures_quarter()
        future.price_metadata(), perpetual.price_metadata()
        raises(ZolCommonError, ProductSymbol, lower)
        raises(ZolCommonError, ProductSymbol, long_text)
        raises(TypeError, ProductSymbol, 7)
        raises("InternalError", kind_alone.is_perpetual)
        raises("InternalError", no_quarter.futures_quarter)
        raises(TypeError, lambda: perpetual < future)

    return one_round, [ProductSymbol, ZolCommonError, perpetual, future, kind_alone, no_quarter,
                       text, lower, long_text]


@family
def token_symbol():
    from zol_python.common import TokenSymbol, ZolCommonError

    usdc, unknown, malformed = TokenSymbol.USDC, "0x" + "0c" * 20, "0x12"

    def one_round():
        usdc.address(), TokenSymbol.ZOL.address(), TokenSymbol.from_address(USDC)
        TokenSymbol.from_address(ZOL), repr(usdc), int(usdc), usdc == 0, usdc != TokenSymbol.ZOL
        raises("InternalError", TokenSymbol.from_address, unknown)
        raises(ZolCommonError, TokenSymbol.from_address, malformed)
        raises(TypeError, TokenSymbol.from_address, 1)
        raises(TypeError, TokenSymbol)

    return one_round, [TokenSymbol, ZolCommonError, usdc, unknown, malformed]


@family
def operator_context():
    from zol_python.common import OperatorContext, get_operator_context

    held = get_operator_context()

    def one_round():
        context = get_operator_context()
        context == held, hash(context), repr(context)
        read_properties(context)
        raises(TypeError, OperatorContext)
        raises(TypeError, get_operator_context, 1)

    return one_round, [OperatorContext, get_operator_context, held]

"""ProductSymbol (zol_python.common) and OrderSide (zol_python.common.enums)."""
import copy

import pytest
from hypothesis import assume, given, strategies as st

from record_hash import fixed, python_hash
from zol_python.common import ProductSymbol, ZolCommonError
from zol_python.common.enums import OrderSide

PARSE = "Error parsing string into struct: "


@pytest.mark.parametrize("text,printed,perpetual", [
    ("ETHP", "ETHP", True),
    ("BTCP", "BTCP", True),
    ("ETHFH", "ETHFH", False),
    ("ETHPX", "ETHP", True),
    ("ETHFHX", "ETHFH", False),
    ("ETHFQ", "ETHFQ", False),
    ("FH", "FH", False),
    ("E0TP", "ETP", True),
    ("BTC P", "BTCP", True),
])
def test_accepted_symbols(text, printed, perpetual):
    symbol = ProductSymbol(text)
    assert str(symbol) == printed
    assert repr(symbol) == f'ProductSymbol("{printed}")'
    assert len(symbol) == 6
    assert symbol.is_perpetual() is perpetual
    assert symbol.is_future() is (not perpetual)


@pytest.mark.parametrize("text,message", [
    ("ethp", PARSE + "Expected a character representing the product type"),
    ("P", PARSE + "Expected at least 2 characters for product symbol"),
    ("ETHF", PARSE + 'Expected more characters to represent days until expiry, got Ok("F")'),
    ("ETHUSP", PARSE + 'Expected up to 4 ASCII characters for underlying symbol; got Ok("ETHUS")'),
    ("ethP", "Conversion error: Illegal character in 101 charset=0ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
    ("ETHFé", PARSE + "Expected a utf8 string"),
])
def test_rejected_symbols(text, message):
    with pytest.raises(ZolCommonError) as e:
        ProductSymbol(text)
    assert str(e.value) == message


def test_constructor_wants_a_str():
    with pytest.raises(TypeError) as e:
        ProductSymbol(b"ETHP")
    assert str(e.value).startswith("argument 'symbol': ")
    assert ProductSymbol.__text_signature__ == "(symbol)"


def test_equality_hash_and_copy():
    a, b = ProductSymbol("ETHPX"), ProductSymbol("ETHP")
    assert a == b and not (a != b)
    assert a != ProductSymbol("ETHFH")
    assert (a == "ETHP") is False
    assert hash(a) == hash(b) == python_hash(fixed(bytes.fromhex("852208000000")))
    clone = copy.deepcopy(a)
    assert clone == a and clone is not a
    with pytest.raises(TypeError):
        a < b


@given(st.text(max_size=8))
def test_arbitrary_text_parses_or_raises_zol_common_error(text):
    try:
        ProductSymbol(text)
    except ZolCommonError:
        pass


LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"


@given(st.text(LETTERS, max_size=4), st.sampled_from(["P", "FH", "FM", "FU", "FZ"]))
def test_well_formed_symbols_round_trip_through_text(underlying, product):
    text = underlying + product
    assume(len(text) >= 2)  # a lone "P" is too short
    symbol = ProductSymbol(text)
    assert str(symbol) == text
    assert ProductSymbol(str(symbol)) == symbol
    assert symbol.is_perpetual() is (product == "P")


def test_order_side():
    assert OrderSide("Bid") == OrderSide.Bid
    assert OrderSide("Ask") == OrderSide.Ask
    assert repr(OrderSide.Bid) == "OrderSide.Bid"
    assert repr(OrderSide.Ask) == "OrderSide.Ask"
    assert int(OrderSide.Bid) == 0 and int(OrderSide.Ask) == 1
    assert OrderSide.Bid == int(OrderSide.Bid)
    assert OrderSide.Ask != 0
    assert (OrderSide.Bid == "Bid") is False
    assert OrderSide.__text_signature__ == "(name)"


@pytest.mark.parametrize("name", ["bid", "ASK", "", "Bid "])
def test_order_side_rejects_other_names(name):
    with pytest.raises(ZolCommonError) as e:
        OrderSide(name)
    assert str(e.value) == PARSE + "Invalid order side: " + name


def test_common_registers_its_own_members_in_order():
    import zol_python.common as common
    assert common.__all__ == ["requests", "enums", "state", "transactions", "specs", "accounting",
                              "get_operator_context", "ProductSymbol", "TokenSymbol",
                              "OperatorContext", "ZolCommonError"]
    assert common.enums.__all__[0] == "OrderSide"

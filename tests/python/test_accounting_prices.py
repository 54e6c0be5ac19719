"""Price, MarkPriceMetadata, TradeSide, PriceDirection and
ProductSymbol.price_metadata: the mark price band and the fees against an
exact model, the dictionary forms, and the failure texts."""
import copy

import pytest
from hypothesis import example, given, strategies as st

import zol_python
from zol_python.common import ProductSymbol
from zol_python.common.accounting import MarkPriceMetadata
from zol_python.common.enums import PriceDirection, TradeSide
from zol_python.common.state import Price
from zol_python.decimal import Decimal

import accounting_model as model
import decimal_model as dm
from internal_error import InternalError

D = Decimal
Ema, Average = MarkPriceMetadata.Ema, MarkPriceMetadata.Average
MAX_TEXT = "79228162514264337593543950335"
RECORDED_MAX_TEXT = "79228162514264337593543.950335"

MANTISSAS = st.one_of(st.integers(0, 10**8), st.integers(0, dm.MAX),
                      st.sampled_from([dm.MAX, dm.MAX - 1, 10**28, 10**22]))
RECORDED = st.tuples(st.booleans(), MANTISSAS, st.integers(0, 6)).map(model.record)
DECIMALS = st.tuples(st.booleans(), MANTISSAS, st.integers(0, 28))
COUNTS = st.one_of(st.integers(0, 10), st.integers(0, 2**64 - 1), st.just(2**64 - 1))


def expect(call, expected):
    """call() gives the model's text, or the internal error the model names."""
    try:
        want = expected()
    except model.Overflow as overflow:
        with pytest.raises(InternalError) as caught:
            call()
        assert str(caught.value) == str(overflow)
    else:
        assert call() == want


# --- mark price ---------------------------------------------------------------------------------

@pytest.mark.parametrize("index, metadata, mark", [
    (100, Ema(0), "100"),
    (100, Ema(1), "100.5"),
    (100, Ema("0.5"), "100.5"),
    (100, Ema("0.2"), "100.2"),
    (100, Ema(-1), "99.5"),
    (100, Ema("-0.2"), "99.8"),
    (-100, Ema(1), "-100.5"),
    (RECORDED_MAX_TEXT, Ema(1), RECORDED_MAX_TEXT),
    (100, Average(300, 3), "100"),
    ("123.456789", Average(0, 0), "123.456789"),
    (100, Average(0, 2), "33.333333"),
    (2**64, Average(0, 2**64 - 1), "1"),
])
def test_mark_price_worked_numbers(index, metadata, mark):
    assert str(Price(index, metadata, 0, 0).mark_price) == mark


@given(index=RECORDED, ema=RECORDED)
@example(index=(False, 100, 0), ema=(False, 5, 1))
@example(index=(True, dm.MAX, 6), ema=(True, dm.MAX, 0))
def test_ema_mark_price_matches_the_model(index, ema):
    price = Price(model.text(index), Ema(model.text(ema)), 0, 0)
    expect(lambda: str(price.mark_price),
           lambda: model.text(model.mark_price(index, ("Ema", ema))))


@given(index=RECORDED, accum=RECORDED, count=COUNTS)
def test_average_mark_price_matches_the_model(index, accum, count):
    price = Price(model.text(index), Average(model.text(accum), count), 0, 0)
    expect(lambda: str(price.mark_price),
           lambda: model.text(model.mark_price(index, ("Average", accum, count))))


# --- Price --------------------------------------------------------------------------------------

def test_price_fields():
    p = Price("1.23456789", Average("-10.25", 2), 7, 9)
    assert repr(p) == ("Price { index_price: UnscaledI128(1.234567), mark_price_metadata: Average "
                       "{ accum: UnscaledI128(-10.25), count: 2 }, ordinal: 7, time_value: 9 }")
    assert Price.__text_signature__ == "(index_price, mark_price_metadata, ordinal, time_value)"
    metadata = p.mark_price_metadata
    p.mark_price_metadata = Ema(3)
    assert metadata == Average("-10.25", 2)
    p.index_price, p.ordinal, p.time_value = 0.5, 2**64 - 1, 0
    assert repr(p) == ("Price { index_price: UnscaledI128(0.5), mark_price_metadata: "
                       "Ema(UnscaledI128(3)), ordinal: 18446744073709551615, time_value: 0 }")
    with pytest.raises(AttributeError):
        p.mark_price = D(1)
    assert Price.index_price.__doc__ == "The index price number coming from a price feed"
    assert Price.__doc__.startswith("A price value (used for funding and liquidations)")


@pytest.mark.parametrize("args, error, message", [
    (("x", Ema(0), 0, 0), TypeError, "argument 'index_price': Invalid value for decimal"),
    ((1, {"t": "Ema", "c": 0}, 0, 0), TypeError,
     "argument 'mark_price_metadata': 'dict' object is not an instance of 'MarkPriceMetadata'"),
    ((1, Ema(0), -1, 0), OverflowError, "out of range integral type conversion attempted"),
    ((1, Ema(0), 0, 2**64), OverflowError, "out of range integral type conversion attempted"),
    ((1, Ema(0), 0, "1"), TypeError,
     "argument 'time_value': 'str' object cannot be interpreted as an integer"),
])
def test_price_argument_errors(args, error, message):
    with pytest.raises(error) as caught:
        Price(*args)
    assert str(caught.value) == message


@pytest.mark.parametrize("price, void", [
    (Price(0, Ema(0), 0, 0), True),
    (Price("0.0000001", Ema("-0.0000001"), 0, 0), True),
    (Price(0, Average(0, 0), 0, 0), False),
    (Price(0, Ema(0), 1, 0), False),
    (Price(0, Ema(0), 0, 1), False),
    (Price(0, Ema("0.000001"), 0, 0), False),
])
def test_price_void(price, void):
    assert price.is_void() is void


def test_price_equality():
    assert Price("1.50", Ema("2.0"), 1, 2) == Price(1.5, Ema(2), 1, 2)
    assert Price(1, Ema(0), 1, 2) != Price(1, Average(0, 0), 1, 2)
    assert Price(1, Average(1, 1), 1, 2) != Price(1, Average(1, 2), 1, 2)
    assert copy.deepcopy(Price(1, Ema(0), 1, 2)) == Price(1, Ema(0), 1, 2)
    assert Price.__hash__ is None


# --- MarkPriceMetadata ---------------------------------------------------------------------------

def test_mark_price_metadata_values():
    assert Ema("1.5").average() is None and str(Ema("1.2345678").ema()) == "1.234567"
    assert Average(10, 2).average() == (10, 2) and Average(10, 2).ema() is None
    accum, count = Average("10.50", 2**64 - 1).average()
    assert (str(accum), count) == ("10.5", 2**64 - 1)
    assert repr(Ema("-0.1")) == "Ema(UnscaledI128(-0.1))"
    assert repr(Average(300, 3)) == "Average { accum: UnscaledI128(300), count: 3 }"
    assert Ema(1) == Ema("1.0") and Ema(0) != Average(0, 0)
    assert MarkPriceMetadata.Ema.__text_signature__ == "($cls, ema)"
    assert MarkPriceMetadata.Average.__text_signature__ == "($cls, accum, count)"
    with pytest.raises(TypeError, match="^No constructor defined$"):
        MarkPriceMetadata()
    assert zol_python.common.accounting.__all__ == ["MarkPriceMetadata"]


@pytest.mark.parametrize("call, error, message", [
    (lambda: Ema("x"), TypeError, "argument 'ema': Invalid value for decimal"),
    (lambda: Average(None, 1), TypeError, "argument 'accum': invalid value for decimal"),
    (lambda: Average(1, -1), OverflowError, "out of range integral type conversion attempted"),
    (lambda: MarkPriceMetadata.from_dict([]), TypeError,
     "argument 'ob': 'list' object is not an instance of 'dict'"),
])
def test_mark_price_metadata_argument_errors(call, error, message):
    with pytest.raises(error) as caught:
        call()
    assert str(caught.value) == message


@pytest.mark.parametrize("ob, expected", [
    ({"t": "Ema", "c": "1.23456789"}, Ema("1.234567")),
    ({"t": "Ema", "c": 2}, Ema(2)),
    ({"t": "Ema", "c": 0.1}, Ema("0.1")),
    ({"c": {"count": 2**64 - 1, "accum": "10.5"}, "t": "Average"}, Average("10.5", 2**64 - 1)),
])
def test_from_dict_reads_the_dictionary_form(ob, expected):
    assert MarkPriceMetadata.from_dict(ob) == expected


@pytest.mark.parametrize("ob, message", [
    ({"t": "EMA", "c": 1}, "unknown variant `EMA`, expected one of `Ema`, `Average`"),
    ({"c": 1}, "missing field `t`"),
    ({"t": "Ema"}, "missing field `c`"),
    ({"t": "Ema", "c": 1, "x": 0}, "unknown field `x`, expected `t` or `c`"),
    ({"t": "Ema", "c": "1,5"}, "invalid value for `ema`: Invalid value for decimal"),
    ({"t": "Average", "c": {"accum": 1}}, "missing field `count`"),
    ({"t": "Average", "c": {"accum": 1, "count": -1}},
     "invalid type: number for `count`, expected an unsigned 64-bit integer"),
    ({"t": "Average", "c": {"accum": 1, "count": 2**64}}, "integer out of range"),
    ({"t": "Ema", "c": object()},
     "invalid type: 'object' is not str, int, float, bool, None, list or dict"),
])
def test_from_dict_mismatches_are_value_errors(ob, message):
    with pytest.raises(ValueError) as caught:
        MarkPriceMetadata.from_dict(ob)
    assert str(caught.value) == message


# --- TradeSide and fees -------------------------------------------------------------------------

@pytest.mark.parametrize("side, amount, price, fee", [
    (TradeSide.Taker, "1.5", "2000", "6.0000"),
    (TradeSide.Taker, "1", "100", "0.200"),
    (TradeSide.Maker, "1.5", "2000", "0.0"),
    (TradeSide.Maker, "-7", "3.25", "-0.00"),
])
def test_trading_fee_worked_numbers(side, amount, price, fee):
    assert str(side.trading_fee(D(amount), D(price))) == fee


@given(taker=st.booleans(), amount=DECIMALS, price=DECIMALS)
@example(taker=True, amount=(False, dm.MAX, 0), price=(False, 2, 0))
def test_trading_fee_matches_the_model(taker, amount, price):
    side = TradeSide.Taker if taker else TradeSide.Maker
    expect(lambda: str(side.trading_fee(D(model.text(amount)), D(model.text(price)))),
           lambda: model.text(model.trading_fee(taker, amount, price)))


def test_trade_side_enumeration():
    assert (int(TradeSide.Maker), int(TradeSide.Taker)) == (0, 1)
    assert (repr(TradeSide.Maker), repr(TradeSide.Taker)) == ("TradeSide.Maker", "TradeSide.Taker")
    assert TradeSide.Taker == 1 and TradeSide.Taker != TradeSide.Maker
    assert TradeSide.trading_fee.__text_signature__ == "($self, amount, price)"
    with pytest.raises(TypeError) as caught:
        TradeSide.Taker.trading_fee(D(1), 100)
    assert str(caught.value) == "argument 'price': 'int' object is not an instance of 'Decimal'"
    with pytest.raises(TypeError) as caught:
        TradeSide.Taker.trading_fee("1", D(1))
    assert str(caught.value) == "argument 'amount': 'str' object is not an instance of 'Decimal'"


def test_price_direction_enumeration():
    variants = [PriceDirection.Up, PriceDirection.Down, PriceDirection.Flat, PriceDirection.Unknown]
    assert [int(v) for v in variants] == [0, 1, 2, 3]
    assert [repr(v) for v in variants] == [
        "PriceDirection.Up", "PriceDirection.Down", "PriceDirection.Flat", "PriceDirection.Unknown"]
    assert PriceDirection.Flat == 2 and PriceDirection.Up != PriceDirection.Down
    assert PriceDirection.__doc__.startswith(
        "Direction of the price movement compared to the last price update executed.")
    with pytest.raises(TypeError, match="^No constructor defined$"):
        PriceDirection()


# --- ProductSymbol.price_metadata ---------------------------------------------------------------

@pytest.mark.parametrize("symbol, metadata", [
    ("ETHP", {"t": "SingleNamePerpetual"}),
    ("BTCPX", {"t": "SingleNamePerpetual"}),
    ("ETHFH", {"t": "QuarterlyExpiryFuture"}),
    ("FQ", {"t": "QuarterlyExpiryFuture"}),
])
def test_price_metadata_of_a_product_symbol(symbol, metadata):
    s = ProductSymbol(symbol)
    first = s.price_metadata()
    assert first == metadata
    first["t"] = "changed"
    assert s.price_metadata() == metadata
    assert ProductSymbol.price_metadata.__text_signature__ == "($self)"

"""PositionSide and Position: the position arithmetic against an exact model,
the worked numbers, the failures, and that no method changes its receiver."""
import copy

import pytest
from hypothesis import example, given, settings, strategies as st

import zol_python
from zol_python.common.enums import PositionSide
from zol_python.common.state import Position
from zol_python.decimal import Decimal

import accounting_model as model
import decimal_model as dm
from internal_error import InternalError

MAX_TEXT = "79228162514264337593543950335"
RECORDED_MAX_TEXT = "79228162514264337593543.950335"
SIDES = {model.EMPTY: PositionSide.Empty, model.LONG: PositionSide.Long,
         model.SHORT: PositionSide.Short}


def D(text):
    return Decimal(text)


# --- operands -------------------------------------------------------------------------------

def near(values):
    return st.sampled_from(values).flatmap(lambda v: st.integers(max(0, v - 3), min(dm.MAX, v + 3)))


# Mantissas across the whole 96-bit range, with the edges (the 28/29-digit
# limit, the recorded maximum, powers of ten) drawn often.
MANTISSAS = st.one_of(
    st.integers(0, 10**7),
    st.integers(0, dm.MAX),
    near([0, dm.MAX, 10**28, 10**27, 5 * 10**27, 10**22, 10**6]),
)

DECIMALS = st.tuples(st.booleans(), MANTISSAS, st.integers(0, 28))
RECORDED = st.tuples(st.booleans(), MANTISSAS, st.integers(0, 6)).map(model.record)
POSITIONS = st.tuples(st.sampled_from(list(SIDES)), RECORDED, RECORDED)


def make(position):
    side, balance, avg = position
    return Position(SIDES[side], model.text(balance), model.text(avg))


def shown(position):
    """The model's position as the module's debug form shows it."""
    side, balance, avg = position
    name = {model.EMPTY: "None"}.get(side, side)
    return (f"Position {{ side: {name}, balance: UnscaledI128({model.text(balance)}), "
            f"avg_entry_price: UnscaledI128({model.text(avg)}) }}")


def check(receiver, call, expected):
    """Runs call(receiver) and compares with expected() from the model: the
    same texts, or the same internal error; the receiver never changes."""
    before = repr(receiver)
    try:
        want = expected()
    except model.Overflow as overflow:
        with pytest.raises(InternalError) as caught:
            call(receiver)
        assert str(caught.value) == str(overflow)
    else:
        assert call(receiver) == want
    assert repr(receiver) == before


def texts(result):
    """A method result as texts: a Decimal, or a (Position, Decimal) pair."""
    if isinstance(result, tuple):
        return repr(result[0]), str(result[1])
    return str(result)


# --- the model, over random operands ---------------------------------------------------------

@settings(max_examples=300)
@given(position=POSITIONS, price=DECIMALS)
@example(position=(model.LONG, (False, 1, 0), (False, 1, 0)), price=(True, dm.MAX, 0))
def test_profit_and_loss_match_the_model(position, price):
    side, balance, avg = position
    p = make(position)
    check(p, lambda p: str(p.avg_pnl(D(model.text(price)))),
          lambda: model.text(model.avg_pnl(side, avg, price)))
    check(p, lambda p: str(p.unrealized_pnl(D(model.text(price)))),
          lambda: model.text(model.unrealized_pnl(side, avg, price, balance)))


@settings(max_examples=300)
@given(position=POSITIONS, price=DECIMALS, amount=DECIMALS)
@example(position=(model.LONG, (False, 3, 0), (False, 108333333, 6)),
         price=(False, 1234567, 7), amount=(False, 7654321, 6))
@example(position=(model.EMPTY, (False, dm.MAX, 6), (False, 1, 0)), price=(False, 1, 0),
         amount=(False, dm.MAX, 0))
def test_increase_matches_the_model(position, price, amount):
    def expected():
        new, pnl = model.increase(position, price, amount)
        return shown(new), model.text(pnl)

    check(make(position), lambda p: texts(p.increase(D(model.text(price)), D(model.text(amount)))),
          expected)


@settings(max_examples=300)
@given(position=POSITIONS, price=DECIMALS, amount=DECIMALS)
@example(position=(model.LONG, (False, 1, 0), (False, 100, 0)), price=(False, 90, 0),
         amount=(False, 9999999, 7))
def test_decrease_matches_the_model(position, price, amount):
    def expected():
        new, pnl = model.decrease(position, price, amount)
        return shown(new), model.text(pnl)

    check(make(position), lambda p: texts(p.decrease(D(model.text(price)), D(model.text(amount)))),
          expected)


@settings(max_examples=300)
@given(position=POSITIONS, price=DECIMALS, amount=DECIMALS)
def test_cross_over_matches_the_model(position, price, amount):
    def expected():
        try:
            new, pnl = model.cross_over(position, price, amount)
        except model.CrossOverEmpty:
            raise model.Overflow(
                'Unexpected error result: Other("Cannot cross over empty position")')
        return shown(new), model.text(pnl)

    check(make(position),
          lambda p: texts(p.cross_over(D(model.text(price)), D(model.text(amount)))), expected)


@settings(max_examples=300)
@given(position=POSITIONS, mark=DECIMALS, total=DECIMALS)
@example(position=(model.LONG, (False, 3, 0), (False, 1, 0)), mark=(False, 100, 0),
         total=(False, 10, 0))
def test_bankruptcy_price_matches_the_model(position, mark, total):
    check(make(position),
          lambda p: str(p.bankruptcy_price(D(model.text(mark)), D(model.text(total)))),
          lambda: model.text(model.bankruptcy_price(position, mark, total)))


# --- worked numbers ----------------------------------------------------------------------------

L, S, E = PositionSide.Long, PositionSide.Short, PositionSide.Empty


@pytest.mark.parametrize("position, method, args, after, pnl", [
    ((L, 0, 0), "increase", ("100", "1"), (L, "1", "100"), "0"),
    ((E, 0, 0), "increase", ("100", "1"), (E, "1", "100"), "0"),
    ((L, 1, 100), "increase", ("110", "1"), (L, "2", "105"), "0"),
    ((L, 2, 105), "increase", ("115", "1"), (L, "3", "108.333333"), "0"),
    ((L, 2, 100), "decrease", ("90", "1"), (L, "1", "100"), "-10"),
    ((S, 2, 100), "decrease", ("90", "1"), (S, "1", "100"), "10"),
    ((L, 2, 100), "decrease", ("90", "2"), (E, "0", "100"), "-20"),
    ((L, 1, 100), "decrease", ("90", "0.9999999"), (E, "0", "100"), "-9.9999990"),
    ((E, 2, 100), "decrease", ("90", "1"), (E, "1", "100"), "0"),
    ((L, 2, 100), "cross_over", ("90", "5"), (S, "3", "90"), "-20"),
    ((L, 2, 100), "cross_over", ("90", "2"), (S, "0", "90"), "-20"),
    ((L, 2, 100), "cross_over", ("90", "1"), (S, "-1", "90"), "-20"),
])
def test_worked_numbers(position, method, args, after, pnl):
    p = Position(*position)
    new, realised = getattr(p, method)(*map(D, args))
    assert (new.side, str(new.balance), str(new.avg_entry_price)) == after
    assert str(realised) == pnl
    assert p == Position(*position)


def test_bankruptcy_worked_numbers_keep_every_digit():
    assert str(Position(L, 2, 7).bankruptcy_price(D(100), D(50))) == "75"
    assert str(Position(S, 2, 7).bankruptcy_price(D(100), D(50))) == "125"
    assert str(Position(L, 3, 7).bankruptcy_price(D(100), D(10))) == "96.66666666666666666666666667"


def test_empty_position_earns_nothing():
    p = Position(E, 5, 100)
    assert str(p.avg_pnl(D("123.45"))) == "0"
    assert p.unrealized_pnl(D("-7")) == 0


# --- failures ----------------------------------------------------------------------------------

@pytest.mark.parametrize("position, call, message", [
    ((L, 0, 0), lambda p: p.increase(D(1), D(0)), "Division by zero"),
    ((L, 1, 1), lambda p: p.increase(D(MAX_TEXT), D(10)), "Multiplication overflowed"),
    ((E, RECORDED_MAX_TEXT, 1), lambda p: p.increase(D(1), D(MAX_TEXT)), "Addition overflowed"),
    ((E, RECORDED_MAX_TEXT, 1), lambda p: p.decrease(D(1), D("-" + MAX_TEXT)),
     "Subtraction overflowed"),
    ((E, 2, 100), lambda p: p.bankruptcy_price(D(100), D(50)),
     "Bankruptcy price not applicable to empty position"),
    ((L, 0, 100), lambda p: p.bankruptcy_price(D(100), D(50)), "Division by zero"),
    ((S, "0.000001", 1), lambda p: p.bankruptcy_price(D(1), D(MAX_TEXT)), "Division overflowed"),
    ((E, 2, 100), lambda p: p.cross_over(D(90), D(5)),
     'Unexpected error result: Other("Cannot cross over empty position")'),
])
def test_arithmetic_failures_are_internal_errors(position, call, message):
    p = Position(*position)
    before = repr(p)
    with pytest.raises(InternalError) as caught:
        call(p)
    assert str(caught.value) == message
    assert repr(p) == before


@pytest.mark.parametrize("call, name", [
    (lambda p: p.avg_pnl("100"), "price"),
    (lambda p: p.avg_pnl(100), "price"),
    (lambda p: p.unrealized_pnl(1.5), "price"),
    (lambda p: p.increase(D(1), "1"), "amount"),
    (lambda p: p.decrease(None, D(1)), "price"),
    (lambda p: p.cross_over(D(1), 2), "amount"),
    (lambda p: p.bankruptcy_price("1", D(1)), "mark_price"),
    (lambda p: p.bankruptcy_price(D(1), 1), "account_total_value"),
])
def test_arithmetic_takes_only_decimal_instances(call, name):
    with pytest.raises(TypeError) as caught:
        call(Position(L, 1, 1))
    assert str(caught.value).startswith(f"argument '{name}': ")
    assert str(caught.value).endswith("' object is not an instance of 'Decimal'")


@pytest.mark.parametrize("args, name, error, message", [
    (("Long", 1, 1), "side", TypeError, "'str' object is not an instance of 'PositionSide'"),
    ((L, "x", 1), "balance", TypeError, "Invalid value for decimal"),
    ((L, 1, []), "avg_entry_price", TypeError, "invalid value for decimal"),
])
def test_constructor_argument_errors(args, name, error, message):
    with pytest.raises(error) as caught:
        Position(*args)
    assert str(caught.value) == f"argument '{name}': {message}"


# --- the record surface -----------------------------------------------------------------------

def test_position_side_enumeration():
    assert [int(s) for s in (E, L, S)] == [0, 1, 2]
    assert [repr(s) for s in (E, L, S)] == [
        "PositionSide.Empty", "PositionSide.Long", "PositionSide.Short"]
    assert L == 1 and L != S and S == PositionSide.Short
    with pytest.raises(TypeError, match="^No constructor defined$"):
        PositionSide()
    with pytest.raises(TypeError):
        L < S


def test_constructor_properties_and_repr():
    p = Position(S, "1.23456789", 2.5)
    assert repr(p) == ("Position { side: Short, balance: UnscaledI128(1.234567), "
                       "avg_entry_price: UnscaledI128(2.5) }")
    assert Position.__text_signature__ == "(side, balance, avg_entry_price)"
    assert repr(Position.default()) == (
        "Position { side: None, balance: UnscaledI128(0), avg_entry_price: UnscaledI128(0) }")
    p.balance = "-0.0000009"
    p.avg_entry_price = Decimal("7.000")
    p.side = E
    assert (p.side, str(p.balance), str(p.avg_entry_price)) == (E, "0", "7")
    with pytest.raises(TypeError, match="^argument 'side': "):
        p.side = 1
    assert p.side == E
    with pytest.raises(AttributeError):
        del p.balance
    assert Position.balance.__doc__ == (
        "The position size denominated in the same unit as the underlying")
    assert Position.avg_entry_price.__doc__ == (
        "The average entry price (updated when adding to the position)")
    assert Position.__doc__.startswith("An individual position held in an strategy")


def test_returned_fields_are_copies():
    p = Position(L, 1, 1)
    side, balance = p.side, p.balance
    p.side, p.balance = S, 2
    assert (side, str(balance)) == (L, "1")


def test_void_and_equality():
    assert Position(L, "0.0000001", 5).is_void()
    assert Position.default().is_void()
    assert not Position(E, "0.000001", 0).is_void()
    assert Position(L, "1.50", 2) == Position(L, 1.5, "2.0")
    assert Position(L, 1, 2) != Position(S, 1, 2)
    assert copy.deepcopy(Position(S, 3, 4)) == Position(S, 3, 4)
    assert Position.__hash__ is None


def test_registered_in_state_and_enums():
    state, enums = zol_python.common.state, zol_python.common.enums
    assert state.Position is Position and Position.__module__ == "zol_python.common.state"
    assert enums.__all__[0] == "OrderSide"
    assert [n for n in enums.__all__ if n in ("PositionSide", "TradeSide", "PriceDirection")] == [
        "PositionSide", "TradeSide", "PriceDirection"]

"""Balance, Strategy, Trader, InsuranceFund and InsuranceFundContribution:
the two-entry rule, insertion order and swap-remove, updates that return
copies, field conversions and the exact failure texts."""
import copy

import pytest
from hypothesis import given, strategies as st

from zol_python.common import TokenSymbol, ZolCommonError
from zol_python.common.state import (Balance, InsuranceFund, InsuranceFundContribution,
                                     Strategy, Trader)
from zol_python.decimal import Decimal

import accounting_model as model
import decimal_model as dm

USDC, ZOL = TokenSymbol.USDC, TokenSymbol.ZOL
NAMES = {USDC: "USDC", ZOL: "ZOL"}
D = Decimal

pytestmark = pytest.mark.usefixtures("operator_context")


def entries(balance):
    """(symbol name, amount text) pairs in stored order, read from the repr."""
    names = {USDC.address(): "USDC", ZOL.address(): "ZOL"}
    body = repr(balance)
    out = []
    for chunk in body.split("(TokenAddress(")[1:]:
        address, rest = chunk.split("), UnscaledI128(", 1)
        out.append((names[address], rest.split(")", 1)[0]))
    return out


def balance_of(*pairs):
    """A balance built by item assignment, in the order given."""
    b = Balance.default()
    for symbol, amount in pairs:
        b[symbol] = D(amount)
    return b


# --- Balance ------------------------------------------------------------------------------------

def test_constructor_keeps_zero_and_records():
    assert entries(Balance(D("5"), USDC)) == [("USDC", "5")]
    zero = Balance(D("0"), USDC)
    assert len(zero) == 1 and entries(zero) == [("USDC", "0")]
    assert entries(Balance(D("-1.23456789"), ZOL)) == [("ZOL", "-1.234567")]
    assert Balance.__text_signature__ == "(amount, address)"
    assert Balance.__doc__.startswith("Maps token address to balance amount")
    assert repr(Balance(D(2), ZOL)) == (
        f"Balance([(TokenAddress({ZOL.address()}), UnscaledI128(2))])")


@pytest.mark.parametrize("start, symbol, amount, after", [
    ([], USDC, "5", [("USDC", "5")]),
    ([(USDC, "5")], ZOL, "3", [("USDC", "5"), ("ZOL", "3")]),
    ([(USDC, "5"), (ZOL, "3")], USDC, "7.50", [("USDC", "7.5"), ("ZOL", "3")]),
    ([(USDC, "5"), (ZOL, "3")], USDC, "0", [("ZOL", "3")]),
    ([(USDC, "5"), (ZOL, "3")], ZOL, "0", [("USDC", "5")]),
    ([(USDC, "5")], ZOL, "0", [("USDC", "5")]),
    ([(USDC, "5"), (ZOL, "3")], USDC, "0.0000001", [("ZOL", "3")]),
    ([(USDC, "5")], ZOL, "-0.0000009", [("USDC", "5")]),
])
def test_item_assignment_rule(start, symbol, amount, after):
    b = balance_of(*start)
    b[symbol] = D(amount)
    assert entries(b) == after
    assert len(b) == len(after)
    assert str(b[symbol]) == dict(after).get(NAMES[symbol], "0")


def test_new_from_many_follows_the_dict_order_and_keeps_zeros():
    assert entries(Balance.new_from_many({ZOL: D(1), USDC: D(0)})) == [("ZOL", "1"), ("USDC", "0")]
    assert entries(Balance.new_from_many({USDC: D("2.0000009"), ZOL: D(1)})) == [
        ("USDC", "2"), ("ZOL", "1")]
    assert entries(Balance.new_from_many({USDC: D(0)})) == [("USDC", "0")]
    with pytest.raises(ZolCommonError) as caught:
        Balance.new_from_many({})
    assert str(caught.value) == "Cannot create balance with no collateral addresses"


def test_queries():
    b = balance_of((USDC, "2"), (ZOL, "3"))
    assert b.total_value() == 5 and str(Balance.default().total_value()) == "0"
    assert [str(a) for a in b.amounts()] == ["2", "3"]
    assert str(balance_of((ZOL, "1"))[USDC]) == "0"
    assert len(Balance.default()) == 0
    assert entries(b) == [("USDC", "2"), ("ZOL", "3")]


@given(a=st.tuples(st.booleans(), st.integers(0, dm.MAX), st.integers(0, 6)),
       b=st.tuples(st.booleans(), st.integers(0, dm.MAX), st.integers(0, 6)))
def test_total_value_matches_the_model(a, b):
    a, b = model.record(a), model.record(b)
    balance = Balance.new_from_many({USDC: D(model.text(a)), ZOL: D(model.text(b))})
    try:
        expected = model.text(model.add(model.add(model.ZERO, a), b))
    except model.Overflow as overflow:  # amounts have no lower bound
        with pytest.raises(BaseException) as caught:
            balance.total_value()
        assert not isinstance(caught.value, Exception)
        assert str(caught.value) == str(overflow) == "Addition overflowed"
    else:
        assert str(balance.total_value()) == expected


def test_balances_compare_by_identity_and_copy_on_read():
    a, b = Balance(D(1), USDC), Balance(D(1), USDC)
    assert a == a and a != b
    s = Strategy("main")
    s.avail_collateral = a
    a[ZOL] = D(4)
    assert entries(s.avail_collateral) == [("USDC", "1")]
    s.avail_collateral[USDC] = D(9)
    assert entries(s.avail_collateral) == [("USDC", "1")]


@pytest.mark.parametrize("call, error, message", [
    (lambda: Balance("5", USDC), TypeError,
     "argument 'amount': 'str' object is not an instance of 'Decimal'"),
    (lambda: Balance(D(5), "USDC"), TypeError,
     "argument 'address': 'str' object is not an instance of 'TokenSymbol'"),
    (lambda: Balance.new_from_many([]), TypeError,
     "argument 'amounts': 'list' object is not an instance of 'dict'"),
    (lambda: Balance.new_from_many({"USDC": D(1)}), TypeError,
     "argument 'amounts': 'str' object is not an instance of 'TokenSymbol'"),
    (lambda: Balance.new_from_many({USDC: 1}), TypeError,
     "argument 'amounts': 'int' object is not an instance of 'Decimal'"),
    (lambda: Balance.default()[0], TypeError,
     "argument 'key': 'int' object is not an instance of 'TokenSymbol'"),
    (lambda: Balance.default().__setitem__(USDC, "1"), TypeError,
     "argument 'value': 'str' object is not an instance of 'Decimal'"),
    (lambda: Balance.default().__delitem__(USDC), NotImplementedError, "can't delete item"),
])
def test_argument_errors(call, error, message):
    with pytest.raises(error) as caught:
        call()
    assert str(caught.value) == message


# --- Strategy -----------------------------------------------------------------------------------

def test_new_strategy():
    s = Strategy("main")
    assert repr(s) == ('Strategy { strategy_id: StrategyId("main"), avail_collateral: Balance([]), '
                       'locked_collateral: Balance([]), max_leverage: 3, frozen: false }')
    assert (s.strategy_id, s.max_leverage, s.frozen) == ("main", 3, False)
    assert s.is_void()
    assert Strategy("x" * 31).strategy_id == "x" * 31
    assert Strategy.__doc__.startswith(
        "An trading strategy (aka sub-account, formerly known as account)")


@pytest.mark.parametrize("value, error, message", [
    ("x" * 32, ZolCommonError, "Bytes32 has 31 utf8 bytes prefixed with 1 length byte"),
    ("é" * 16, ZolCommonError, "Bytes32 has 31 utf8 bytes prefixed with 1 length byte"),
    (b"main", TypeError, "argument 'strategy_id': 'bytes' object is not an instance of 'str'"),
])
def test_strategy_id_errors(value, error, message):
    with pytest.raises(error) as caught:
        Strategy(value)
    assert str(caught.value) == message
    s = Strategy("main")
    with pytest.raises(error) as caught:
        s.strategy_id = value
    assert str(caught.value) == message
    assert s.strategy_id == "main"


def test_updates_return_new_balances():
    s = Strategy("main")
    s.avail_collateral = Balance(D(10), USDC)
    s.locked_collateral = Balance(D(1), ZOL)
    before = repr(s)
    avail = s.update_avail_collateral(ZOL, D("2.5"))
    locked = s.update_locked_collateral(ZOL, D(0))
    assert isinstance(avail, Balance)
    assert entries(avail) == [("USDC", "10"), ("ZOL", "2.5")]
    assert entries(locked) == []
    assert repr(s) == before
    s.avail_collateral = avail
    assert entries(s.avail_collateral) == [("USDC", "10"), ("ZOL", "2.5")]
    with pytest.raises(TypeError) as caught:
        s.update_avail_collateral(ZOL, 2)
    assert str(caught.value) == "argument 'amount': 'int' object is not an instance of 'Decimal'"
    with pytest.raises(TypeError) as caught:
        s.update_locked_collateral(1, D(2))
    assert str(caught.value) == (
        "argument 'symbol': 'int' object is not an instance of 'TokenSymbol'")


def test_strategy_properties():
    s = Strategy("main")
    s.max_leverage = 2**64 - 1
    s.frozen = True
    assert (s.max_leverage, s.frozen) == (2**64 - 1, True)
    for value in (-1, 2**64):
        with pytest.raises(OverflowError):
            s.max_leverage = value
    with pytest.raises(TypeError, match="^argument 'frozen': "):
        s.frozen = 1
    with pytest.raises(TypeError) as caught:
        s.avail_collateral = {USDC: D(1)}
    assert str(caught.value) == (
        "argument 'avail_collateral': 'dict' object is not an instance of 'Balance'")
    assert (s.max_leverage, s.frozen, len(s.avail_collateral)) == (2**64 - 1, True, 0)
    assert Strategy.avail_collateral.__doc__ == (
        "Amount of the collateral per token available as margin")
    assert Strategy.locked_collateral.__doc__ == (
        "Amount of collateral per token frozen for withdrawal")
    assert Strategy.max_leverage.__doc__ == "Maximum amount of leverage allowed"
    assert Strategy.frozen.__doc__ == "Whether the entire account frozen for strategy tokenization"


def test_strategy_equality_ignores_entry_order_and_void():
    a, b = Strategy("main"), Strategy("main")
    a.avail_collateral = balance_of((USDC, "1"), (ZOL, "2"))
    b.avail_collateral = balance_of((ZOL, "2.0"), (USDC, "1"))
    assert a == b
    b.locked_collateral = Balance(D(0), USDC)
    assert a != b
    assert b.is_void() is False
    zeros = Strategy("z")
    zeros.avail_collateral = Balance(D(0), USDC)
    zeros.locked_collateral = Balance.new_from_many({USDC: D(0), ZOL: D("0.0000001")})
    assert zeros.is_void()
    assert copy.deepcopy(a) == a and Strategy.__hash__ is None


# --- Trader -------------------------------------------------------------------------------------

def test_trader_fields():
    upper = "0x" + "AB" * 20
    t = Trader("1.2345678", 2, upper, True)
    assert (str(t.avail_zol_balance), str(t.locked_zol_balance), t.referral_address,
            t.pay_fees_in_zol) == ("1.234567", "2", "ab" * 20, True)
    assert repr(t) == ("Trader { avail_zol_balance: UnscaledI128(1.234567), locked_zol_balance: "
                       "UnscaledI128(2), referral_address: 0x" + "ab" * 20 +
                       ", pay_fees_in_zol: true }")
    t.avail_zol_balance = 0.1
    t.referral_address = "cd" * 20
    assert (str(t.avail_zol_balance), t.referral_address) == ("0.1", "cd" * 20)
    assert Trader.__text_signature__ == (
        "(avail_zol_balance, locked_zol_balance, referral_address, pay_fees_in_zol)")
    assert Trader.avail_zol_balance.__doc__ == "The ZOL balance stated / usable for trading"
    assert Trader.locked_zol_balance.__doc__ == "The ZOL balance locked for withdrawal"
    assert Trader.pay_fees_in_zol.__doc__ == "Switch to paying fees with ZOL"
    assert Trader.__doc__.startswith("An individual trader")


@pytest.mark.parametrize("address, message", [
    ("1" * 39, "Invalid input length"),
    ("0x" + "1" * 42, "Invalid input length"),
    ("1" * 7 + "g" + "1" * 32, "Invalid character 'g' at position 7"),
])
def test_referral_address_errors(address, message):
    with pytest.raises(ZolCommonError) as caught:
        Trader(0, 0, address, False)
    assert str(caught.value) == message
    t = Trader.default()
    with pytest.raises(ZolCommonError):
        t.referral_address = address
    assert t.referral_address == "0" * 40


def test_trader_default_void_and_equality():
    t = Trader.default()
    assert repr(t).startswith("Trader { avail_zol_balance: UnscaledI128(0), ")
    assert not t.is_void() and not Trader(0, 0, "0" * 40, False).is_void()
    assert Trader("1.50", 0, "0" * 40, False) == Trader(1.5, "0.0000001", "0x" + "0" * 40, False)
    assert Trader(1, 0, "0" * 40, False) != Trader(1, 0, "0" * 40, True)
    with pytest.raises(TypeError,
                       match="^argument 'locked_zol_balance': Invalid value for decimal$"):
        t.locked_zol_balance = "x"


# --- InsuranceFund ------------------------------------------------------------------------------

def test_insurance_fund_map_surface():
    fund = InsuranceFund(D(5), USDC)
    fund[ZOL] = D("1.5")
    assert repr(fund) == (f"InsuranceFund {{ inner: Balance([(TokenAddress({USDC.address()}), "
                          f"UnscaledI128(5)), (TokenAddress({ZOL.address()}), "
                          f"UnscaledI128(1.5))]) }}")
    assert (len(fund), str(fund.total_value()), [str(a) for a in fund.amounts()]) == (
        2, "6.5", ["5", "1.5"])
    fund[USDC] = D(0)
    assert (len(fund), str(fund[USDC]), str(fund[ZOL])) == (1, "0", "1.5")
    assert InsuranceFund.__text_signature__ == "(amount, symbol)"
    assert len(InsuranceFund.default()) == 0
    many = InsuranceFund.new_from_many({ZOL: D(1), USDC: D(0)})
    assert [str(a) for a in many.amounts()] == ["1", "0"]
    with pytest.raises(ZolCommonError,
                       match="^Cannot create balance with no collateral addresses$"):
        InsuranceFund.new_from_many({})


def test_insurance_fund_void_and_equality():
    a = InsuranceFund(D(1), USDC)
    a[ZOL] = D(2)
    b = InsuranceFund(D(2), ZOL)
    b[USDC] = D(1)
    assert a == b and a != InsuranceFund(D(1), USDC)
    assert InsuranceFund.default().is_void() and InsuranceFund(D(0), ZOL).is_void()
    assert not a.is_void()
    assert copy.deepcopy(a) == a


# --- InsuranceFundContribution ------------------------------------------------------------------

def test_contribution_fields_and_updates():
    c = InsuranceFundContribution(Balance(D(3), USDC), Balance.default())
    before = repr(c)
    assert entries(c.update_avail_balance(ZOL, D(1))) == [("USDC", "3"), ("ZOL", "1")]
    assert entries(c.update_locked_balance(USDC, D("0.5"))) == [("USDC", "0.5")]
    assert repr(c) == before
    c.locked_balance = Balance(D(4), ZOL)
    assert repr(c) == (f"InsuranceFundContribution {{ avail_balance: Balance([(TokenAddress("
                       f"{USDC.address()}), UnscaledI128(3))]), locked_balance: Balance([("
                       f"TokenAddress({ZOL.address()}), UnscaledI128(4))]) }}")
    with pytest.raises(TypeError) as caught:
        InsuranceFundContribution(Balance.default(), None)
    assert str(caught.value) == (
        "argument 'locked_balance': 'NoneType' object is not an instance of 'Balance'")
    assert InsuranceFundContribution.avail_balance.__doc__ == (
        "Total contribution to the insurance fund, minus any withdrawals")
    assert InsuranceFundContribution.locked_balance.__doc__ == "Balance locked for withdrawal"
    assert InsuranceFundContribution.__doc__.startswith("An insurance fund contribution")


def test_contribution_void_and_equality():
    a = InsuranceFundContribution(balance_of((USDC, "1"), (ZOL, "2")), Balance.default())
    b = InsuranceFundContribution(balance_of((ZOL, "2"), (USDC, "1")), Balance.default())
    assert a == b
    assert a != InsuranceFundContribution(b.avail_balance, Balance(D(0), USDC))
    assert InsuranceFundContribution.default().is_void()
    assert InsuranceFundContribution(Balance(D(0), USDC), Balance(D(0), ZOL)).is_void()
    assert not a.is_void()

"""The item surface of the accounting records: their leaves byte for byte
against eth_abi, and their way in and out of Item."""
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from abi_model import amounts, eth_encode, round_trip_amounts, u64
from zol_python.common import TokenSymbol, ZolCommonError
from zol_python.common.accounting import MarkPriceMetadata
from zol_python.common.enums import PositionSide
from zol_python.common.state import (Balance, InsuranceFund, InsuranceFundContribution, Item,
                                     ItemKind, Position, Price, Stats, Strategy, Trader)
from zol_python.decimal import Decimal

pytestmark = pytest.mark.usefixtures("operator_context")

SIDES = [PositionSide.Empty, PositionSide.Long, PositionSide.Short]
BALANCE_TYPE = "(address[],uint256[])"


# A balance filled by item assignment, in the given order, with its value
# tree (addresses and I128 words in stored order). Zero amounts are not
# inserted, as item assignment removes or ignores them. Round trips draw
# their amounts from round_trip_amounts.
@st.composite
def balances(draw, values=amounts()):
    symbols = draw(st.permutations([TokenSymbol.USDC, TokenSymbol.ZOL]))
    count = draw(st.integers(0, 2))
    balance = Balance.default()
    tree = ([], [])
    for symbol in symbols[:count]:
        text, word = draw(values)
        if word & ((1 << 128) - 1) == 0:
            continue
        balance[symbol] = Decimal(text)
        tree[0].append(symbol.address())
        tree[1].append(word)
    return balance, tree


@settings(max_examples=100)
@given(amounts(), amounts(), st.binary(min_size=20, max_size=20), st.booleans())
def test_trader(avail, locked, referral, flag):
    trader = Trader(avail[0], locked[0], referral.hex(), flag)
    assert trader.abi_encoded_value() == eth_encode(
        "(uint256,uint256,address,bool)", 1, (avail[1], locked[1], "0x" + referral.hex(), flag))


@settings(max_examples=100)
@given(st.text(st.characters(blacklist_categories=("Cs",)), max_size=10).filter(
    lambda s: len(s.encode()) <= 31), balances(), balances(), u64, st.booleans())
def test_strategy(name, avail, locked, leverage, frozen):
    strategy = Strategy(name)
    strategy.avail_collateral, strategy.locked_collateral = avail[0], locked[0]
    strategy.max_leverage, strategy.frozen = leverage, frozen
    raw = name.encode()
    expected = eth_encode(f"(bytes32,{BALANCE_TYPE},{BALANCE_TYPE},uint256,bool)", 2,
                          (bytes([len(raw)]) + raw + bytes(31 - len(raw)), avail[1], locked[1],
                           leverage, frozen))
    assert strategy.abi_encoded_value() == expected


@settings(max_examples=100)
@given(st.sampled_from(SIDES), amounts(), amounts())
def test_position(side, balance, price):
    assert Position(side, balance[0], price[0]).abi_encoded_value() == eth_encode(
        "((uint8),uint256,uint256)", 3, ((int(side),), balance[1], price[1]))


@settings(max_examples=100)
@given(amounts(), amounts(), st.one_of(st.none(), u64), u64, u64)
def test_price(index, accum, count, ordinal, time_value):
    if count is None:
        price = Price(index[0], MarkPriceMetadata.Ema(accum[0]), ordinal, time_value)
        expected = eth_encode("(uint256,(uint256,uint256),uint256,uint256)", 5,
                              (index[1], (0, accum[1]), ordinal, time_value))
    else:
        price = Price(index[0], MarkPriceMetadata.Average(accum[0], count), ordinal, time_value)
        expected = eth_encode("(uint256,(uint256,uint256,uint256),uint256,uint256)", 5,
                              (index[1], (1, accum[1], count), ordinal, time_value))
    assert price.abi_encoded_value() == expected


@settings(max_examples=100)
@given(balances(), balances())
def test_insurance_fund_and_contributions(fund, locked):
    insurance_fund = InsuranceFund.default()
    for address, _ in zip(*fund[1]):
        symbol = TokenSymbol.from_address(address)
        insurance_fund[symbol] = fund[0][symbol]
    assert insurance_fund.abi_encoded_value() == eth_encode(BALANCE_TYPE, 6, fund[1])
    contribution = InsuranceFundContribution(fund[0], locked[0])
    assert contribution.abi_encoded_value() == eth_encode(
        f"({BALANCE_TYPE},{BALANCE_TYPE})", 10, (fund[1], locked[1]))


def test_zero_amounts_from_the_constructor_are_encoded():
    fund = InsuranceFund(Decimal(0), TokenSymbol.USDC)
    assert fund.abi_encoded_value() == eth_encode(BALANCE_TYPE, 6,
                                                  ([TokenSymbol.USDC.address()], [0]))


@st.composite
def records(draw):
    which = draw(st.integers(0, 5))
    a, b = draw(round_trip_amounts()), draw(round_trip_amounts())
    if which == 0:
        return Trader(a[0], b[0], "ab" * 20, draw(st.booleans()))
    if which == 1:
        strategy = Strategy("main")
        strategy.avail_collateral = draw(balances(round_trip_amounts()))[0]
        strategy.locked_collateral = draw(balances(round_trip_amounts()))[0]
        return strategy
    if which == 2:
        return Position(draw(st.sampled_from(SIDES)), a[0], b[0])
    if which == 3:
        metadata = draw(st.sampled_from([MarkPriceMetadata.Ema(b[0]),
                                         MarkPriceMetadata.Average(b[0], 7)]))
        return Price(a[0], metadata, draw(u64), draw(u64))
    if which == 4:
        return InsuranceFund.default() if draw(st.booleans()) else \
            InsuranceFund(Decimal(a[0]), TokenSymbol.ZOL)
    return InsuranceFundContribution(draw(balances(round_trip_amounts()))[0],
                                     draw(balances(round_trip_amounts()))[0])


@settings(max_examples=200)
@given(records())
def test_item_round_trips(x):
    cls = type(x)
    item = x.as_item()
    assert item.item_kind() == getattr(ItemKind, cls.__name__)
    assert cls.from_item(item) == x
    assert cls.from_item(cls.abi_decode_value_into_item(x.abi_encoded_value())) == x
    assert Item.abi_decode_value_into_item(item.item_kind(), x.abi_encoded_value()) == item
    assert item.abi_encoded_value() == x.abi_encoded_value()
    with pytest.raises(ZolCommonError, match="^invalid item kind$"):
        Stats.from_item(item)


def test_balance_order_decides_the_leaf_but_not_equality():
    ab, ba = Balance.default(), Balance.default()
    ab[TokenSymbol.USDC], ab[TokenSymbol.ZOL] = Decimal(1), Decimal(2)
    ba[TokenSymbol.ZOL], ba[TokenSymbol.USDC] = Decimal(2), Decimal(1)
    left, right = Strategy("main"), Strategy("main")
    left.avail_collateral, right.avail_collateral = ab, ba
    assert left == right and left.as_item() == right.as_item()
    assert left.abi_encoded_value() != right.abi_encoded_value()


def test_item_repr_of_an_insurance_fund_shows_its_balance():
    text = repr(InsuranceFund(Decimal(5), TokenSymbol.USDC).as_item())
    assert text.startswith("Item { inner: InsuranceFund(Balance([(TokenAddress(0x")
    assert text.endswith("UnscaledI128(5))])) }")

"""The operator commands of zol_python.common.requests: constructors and
properties, dictionary forms, debug forms, the index price hash (checked
against eth_abi and pycryptodome over its documented encoding) and the
settlement actions."""
import struct

import pytest
from Crypto.Hash import keccak
from eth_abi import encode

from record_hash import python_hash
from zol_python.common import ProductSymbol, ZolCommonError
from zol_python.common.requests import (AdvanceEpoch, AdvanceSettlementEpoch, AdvanceTime, Block,
                                        IndexPrice, MintPriceCheckpoint, SettlementAction,
                                        UpdateProductListings)
from zol_python.common.specs import Quarter, SpecsKind
from zol_python.common.state import TradableProductParameters
from zol_python.common.state.keys import SpecsKey, TradableProductKey
from zol_python.decimal import Decimal

SINGLE = {"t": "SingleNamePerpetual"}
FUND = {"t": "IndexFundPerpetual", "c": {"ETH": "0.25", "BTC": "0.7500001"}}
FUTURES = SpecsKey(SpecsKind.QuarterlyExpiryFuture, "ETHF{}")
JUNE = TradableProductKey(FUTURES, TradableProductParameters.QuarterlyExpiryFuture(Quarter.June))
PERP = TradableProductKey(SpecsKey(SpecsKind.SingleNamePerpetual, "ETHP"))


# --- dictionary forms -----------------------------------------------------------

JSON_FORMS = [
    (lambda: Block(26), {"t": "Block", "c": "0x1a"}),
    (lambda: Block(0), {"t": "Block", "c": "0x0"}),
    (lambda: Block(2**64 - 1), {"t": "Block", "c": "0xffffffffffffffff"}),
    (lambda: AdvanceTime(10, -1), {"t": "AdvanceTime", "c": {"value": 10, "timestamp": -1}}),
    (lambda: AdvanceEpoch(3, AdvanceTime(10, -1)),
     {"t": "AdvanceEpoch", "c": {"epochId": 3, "time": {"value": 10, "timestamp": -1}}}),
    (lambda: AdvanceSettlementEpoch(4, AdvanceTime(10, 2), [
        SettlementAction.TradeMining, SettlementAction.PnlRealization,
        SettlementAction.FundingDistribution, SettlementAction.FuturesExpiry(Quarter.March)]),
     {"t": "AdvanceSettlementEpoch", "c": {
         "epochId": 4, "time": {"value": 10, "timestamp": 2},
         "actions": [{"t": "tradeMining"}, {"t": "pnlRealization"}, {"t": "fundingDistribution"},
                     {"t": "futuresExpiry", "c": {"quarter": "March"}}]}}),
    (lambda: MintPriceCheckpoint(5), {"t": "PriceCheckpoint", "c": {"timeValue": 5}}),
    (lambda: UpdateProductListings([JUNE, PERP], (PERP,)),
     {"t": "UpdateProductListings", "c": {
         "additions": [
             {"specs": {"kind": "QUARTERLYEXPIRYFUTURE", "name": "ETHF{}"},
              "parameters": {"t": "QuarterlyExpiryFuture", "c": "June"}},
             {"specs": {"kind": "SINGLENAMEPERP", "name": "ETHP"}, "parameters": None}],
         "removals": [{"specs": {"kind": "SINGLENAMEPERP", "name": "ETHP"}, "parameters": None}]}}),
    (lambda: IndexPrice("ETHFH", "1.23456789", -2, FUND, 7),
     {"t": "IndexPrice", "c": {
         "symbol": "ETHFH", "price": "1.234567", "prevPrice": "-2",
         "metadata": {"t": "IndexFundPerpetual", "c": {"BTC": "0.7500001", "ETH": "0.25"}},
         "timestamp": 7}}),
    (lambda: IndexPrice(ProductSymbol("BTCP"), 0, "0.5", SINGLE, 0),
     {"t": "IndexPrice", "c": {"symbol": "BTCP", "price": "0", "prevPrice": "0.5",
                               "metadata": {"t": "SingleNamePerpetual"}, "timestamp": 0}}),
]


@pytest.mark.parametrize("make, expected", JSON_FORMS)
def test_json_forms(make, expected):
    form = make().json
    assert form == expected
    # keys in serialization order, integers as int
    assert list(form) == list(expected)
    if isinstance(expected["c"], dict):
        assert list(form["c"]) == list(expected["c"])


# --- debug forms ----------------------------------------------------------------

REPRS = [
    (lambda: Block(26), "Block(26)"),
    (lambda: MintPriceCheckpoint(5), "MintPriceCheckpoint { time_value: 5 }"),
    (lambda: AdvanceEpoch(1, AdvanceTime(10, -1)),
     "AdvanceEpoch { epoch_id: 1, time: StampedTimeValue { value: 10, timestamp: -1 } }"),
    (lambda: AdvanceSettlementEpoch(2, AdvanceTime(0, 0), [
        SettlementAction.TradeMining, SettlementAction.FuturesExpiry(Quarter.December)]),
     "AdvanceSettlementEpoch { epoch_id: 2, time: StampedTimeValue { value: 0, timestamp: 0 }, "
     "actions: [TradeMining, FuturesExpiry { quarter: December }] }"),
    (lambda: UpdateProductListings([PERP], []),
     'UpdateProductListings { additions: [TradableProductKey { specs: SpecsKey { kind: '
     'SingleNamePerpetual, name: "ETHP" }, parameters: None }], removals: [] }'),
    (lambda: IndexPrice("ETHP", "1.5", 1, SINGLE, 9),
     'IndexPrice { symbol: ProductSymbol("ETHP"), price: UnscaledI128(1.5), prev_price: '
     'UnscaledI128(1), metadata: SingleNamePerpetual, timestamp: 9 }'),
    (lambda: SettlementAction.TradeMining, "SettlementAction { inner: TradeMining }"),
    (lambda: SettlementAction.FuturesExpiry(Quarter.March),
     "SettlementAction { inner: FuturesExpiry { quarter: March } }"),
]


@pytest.mark.parametrize("make, expected", REPRS)
def test_debug_forms(make, expected):
    assert repr(make()) == expected


# --- the index price hash ---------------------------------------------------------

def short_text(text):
    raw = text.encode()
    return bytes([len(raw)]) + raw + bytes(31 - len(raw))


def i128_word(text):
    """The I128 word of a recorded amount: byte 15 the sign, bytes 16-31 the
    magnitude times 10^6 (truncated toward zero to 6 places)."""
    value = Decimal(text)
    negative = value < 0
    magnitude = int(abs(value) * 10**6)
    return (1 << 128 if negative else 0) | magnitude


METADATA_TYPES = {"Empty": 0, "SingleNamePerpetual": 1, "IndexFundPerpetual": 2,
                  "QuarterlyExpiryFuture": 3}


def expected_hash(symbol, price, prev_price, metadata, timestamp):
    head = (short_text(symbol), i128_word(price), i128_word(prev_price))
    if metadata["t"] == "IndexFundPerpetual":
        weights = sorted(metadata["c"].items())
        inner = ([short_text(s) for s, _ in weights], [i128_word(w) for _, w in weights])
        encoding = encode(["(bytes32,uint256,uint256,(uint256,(bytes32[],uint256[])),uint256)"],
                          [head + ((2, inner), timestamp)])
    else:
        encoding = encode(["(bytes32,uint256,uint256,(uint256),uint256)"],
                          [head + ((METADATA_TYPES[metadata["t"]],), timestamp)])
    digest = keccak.new(digest_bits=256, data=encoding).digest()
    return encoding, "0x" + digest[:25].hex()


HASH_CASES = [
    ("ETHP", "2000.5", "1999", SINGLE, 1700000000),
    ("ETHP", "2000.5", "1998", SINGLE, 1700000000),  # only prev_price differs
    ("ETHP", "0.0000001", "-3.25", {"t": "Empty"}, 0),  # negative prev_price: sign byte
    ("ETHFZ", "1.2345678", "1", {"t": "QuarterlyExpiryFuture"}, 2**64 - 1),
    ("DEFIP", "100", "99.5", FUND, 5),
    ("DEFIP", "100", "99.5", {"t": "IndexFundPerpetual", "c": {"SOL": "-0.5", "AAVE": "1"}}, 5),
    ("ETHP", "79228162514264337593543.950335", "0", SINGLE, 1),
]


@pytest.mark.parametrize("symbol, price, prev_price, metadata, timestamp", HASH_CASES)
def test_index_price_hash(symbol, price, prev_price, metadata, timestamp):
    encoding, expected = expected_hash(symbol, price, prev_price, metadata, timestamp)
    if metadata["t"] != "IndexFundPerpetual":
        assert len(encoding) == 160
    assert IndexPrice(symbol, price, prev_price, metadata, timestamp).hash() == expected


def test_hashes_of_prices_that_differ_only_in_prev_price_differ():
    a = IndexPrice("ETHP", 1, 1, SINGLE, 1).hash()
    b = IndexPrice("ETHP", 1, 2, SINGLE, 1).hash()
    assert a != b and len(a) == 2 + 50


# --- properties -----------------------------------------------------------------

def test_index_price_properties():
    p = IndexPrice("ETHP", "1.23456789", -2, FUND, 7)
    assert p.symbol == ProductSymbol("ETHP")
    assert p.price == Decimal("1.234567") and str(p.price) == "1.234567"
    assert p.prev_price == -2 and p.timestamp == 7
    assert p.metadata == {"t": "IndexFundPerpetual", "c": {"BTC": "0.7500001", "ETH": "0.25"}}
    p.metadata["t"] = "Empty"
    assert p.metadata["t"] == "IndexFundPerpetual"
    assert IndexPrice.__doc__ == ("An index price is the price update of an instrument coming "
                                  "from the price feed.\n\nIt is signed by the price feed's "
                                  "enclave.")
    assert IndexPrice.hash.__text_signature__ == "($self)"


def test_epoch_properties_are_copies():
    t = AdvanceTime(10, -1)
    epoch = AdvanceEpoch(1, t)
    first, second = epoch.time, epoch.time
    assert first is not second and first is not t
    assert (first.value, first.timestamp) == (10, -1) == (second.value, second.timestamp)
    settlement = AdvanceSettlementEpoch(2**64 - 1, t, (SettlementAction.FundingDistribution,))
    assert settlement.epoch_id == 2**64 - 1
    assert settlement.actions == [SettlementAction.FundingDistribution]
    assert settlement.actions is not settlement.actions
    listings = UpdateProductListings([JUNE], [PERP, JUNE])
    assert listings.additions == [JUNE] and listings.removals == [PERP, JUNE]
    assert MintPriceCheckpoint(9).time_value == 9


def test_requests_are_read_only_and_compare_by_identity():
    epoch = AdvanceEpoch(1, AdvanceTime(1, 1))
    with pytest.raises(AttributeError):
        epoch.epoch_id = 2
    assert epoch != AdvanceEpoch(1, AdvanceTime(1, 1))
    assert not hasattr(Block(1), "number")
    assert not hasattr(Block, "__deepcopy__")


SIGNATURES = [
    (IndexPrice, "(symbol, price, prev_price, metadata, timestamp)"),
    (Block, "(number)"),
    (AdvanceTime, "(value, timestamp)"),
    (AdvanceEpoch, "(epoch_id, time)"),
    (AdvanceSettlementEpoch, "(epoch_id, time, actions)"),
    (MintPriceCheckpoint, "(time_value)"),
    (UpdateProductListings, "(additions, removals)"),
]


@pytest.mark.parametrize("cls, signature", SIGNATURES)
def test_text_signatures(cls, signature):
    assert cls.__text_signature__ == signature


# --- settlement actions ------------------------------------------------------------

ACTIONS = [
    (lambda: SettlementAction.TradeMining, struct.pack("<Q", 0), None),
    (lambda: SettlementAction.PnlRealization, struct.pack("<Q", 1), None),
    (lambda: SettlementAction.FundingDistribution, struct.pack("<Q", 2), None),
    (lambda: SettlementAction.FuturesExpiry(Quarter.March), struct.pack("<Q", 3) + b"\x00",
     Quarter.March),
    (lambda: SettlementAction.FuturesExpiry(Quarter.December), struct.pack("<Q", 3) + b"\x03",
     Quarter.December),
]


@pytest.mark.parametrize("make, hash_input, quarter", ACTIONS)
def test_settlement_actions(make, hash_input, quarter):
    action = make()
    assert hash(action) == python_hash(hash_input)
    assert action == make() and not (action != make())
    assert action.futures_quarter() == quarter
    others = [m() for m, _, _ in ACTIONS if m() != action]
    assert len(others) == len(ACTIONS) - 1


def test_settlement_action_surface():
    with pytest.raises(TypeError, match="^No constructor defined$"):
        SettlementAction()
    assert SettlementAction.FuturesExpiry.__text_signature__ == "($cls, quarter)"
    assert SettlementAction.TradeMining.futures_quarter() is None
    assert SettlementAction.FuturesExpiry(Quarter.March) != SettlementAction.FuturesExpiry(
        Quarter.June)
    with pytest.raises(TypeError):
        SettlementAction.TradeMining < SettlementAction.PnlRealization


# --- argument errors -----------------------------------------------------------------

OVERFLOW = "out of range integral type conversion attempted"
ARGUMENT_ERRORS = [
    (lambda: Block(-1), OverflowError, OVERFLOW),
    (lambda: Block(2**64), OverflowError, OVERFLOW),
    (lambda: MintPriceCheckpoint(2**64), OverflowError, OVERFLOW),
    (lambda: AdvanceEpoch(-1, AdvanceTime(1, 1)), OverflowError, OVERFLOW),
    (lambda: IndexPrice("ETHP", 1, 1, SINGLE, -1), OverflowError, OVERFLOW),
    (lambda: AdvanceEpoch(1, 5), TypeError,
     "argument 'time': 'int' object is not an instance of 'AdvanceTime'"),
    (lambda: AdvanceSettlementEpoch(1, AdvanceTime(1, 1), "ab"), TypeError,
     "argument 'actions': Can't extract `str` to `Vec`"),
    (lambda: AdvanceSettlementEpoch(1, AdvanceTime(1, 1), 5), TypeError,
     "argument 'actions': 'int' object is not an instance of 'Sequence'"),
    (lambda: AdvanceSettlementEpoch(1, AdvanceTime(1, 1), [Quarter.March]), TypeError,
     "argument 'actions': 'Quarter' object is not an instance of 'SettlementAction'"),
    (lambda: UpdateProductListings("ETHP", []), TypeError,
     "argument 'additions': Can't extract `str` to `Vec`"),
    (lambda: UpdateProductListings([], [FUTURES]), TypeError,
     "argument 'removals': 'SpecsKey' object is not an instance of 'TradableProductKey'"),
    (lambda: SettlementAction.FuturesExpiry(0), TypeError,
     "argument 'quarter': 'int' object is not an instance of 'Quarter'"),
    (lambda: IndexPrice("ETHP", 1, 1, [SINGLE], 1), TypeError,
     "argument 'metadata': 'list' object is not an instance of 'dict'"),
    (lambda: IndexPrice("ETHP", 1, 1, {"t": "Perp"}, 1), ZolCommonError,
     "unknown variant `Perp`, expected one of `Empty`, `SingleNamePerpetual`, "
     "`IndexFundPerpetual`, `QuarterlyExpiryFuture`"),
]


@pytest.mark.parametrize("call, error, message", ARGUMENT_ERRORS)
def test_argument_errors(call, error, message):
    with pytest.raises(error) as e:
        call()
    assert type(e.value) is error and str(e.value) == message


def test_bad_decimal_and_symbol_arguments():
    with pytest.raises(TypeError) as e:
        IndexPrice("ETHP", 1, "x", SINGLE, 1)
    assert str(e.value) == "argument 'prev_price': Invalid value for decimal"
    with pytest.raises(ZolCommonError, match="^Error parsing string into struct: "):
        IndexPrice("ethp", 1, 1, SINGLE, 1)

"""from_json of every request class: the inverse of its json form, for
random instances (also through JSON text, as a request log holds them), and
the errors that name where a document is wrong."""
import json
import types

import pytest
from hypothesis import given, settings, strategies as st

from test_intents import STRUCTS, amounts, intents
from test_operator_requests import FUND, FUTURES, JUNE, PERP, SINGLE
from zol_python.common import ProductSymbol, ZolCommonError
from zol_python.common.enums import OrderSide, OrderType
from zol_python.common.requests import (AdvanceEpoch, AdvanceSettlementEpoch, AdvanceTime, Block,
                                        IndexPrice, MintPriceCheckpoint, SettlementAction,
                                        UpdateProductListings)
from zol_python.common.requests.intents import OrderIntent, WithdrawZOLIntent
from zol_python.common.specs import Quarter
from zol_python.common.state import TradableProductParameters
from zol_python.common.state.keys import TradableProductKey
from zol_python.decimal import Decimal

signatures = st.binary(min_size=65, max_size=65).map(lambda raw: "0x" + raw.hex())
u64s = st.integers(0, 2**64 - 1)
times = st.builds(AdvanceTime, u64s, st.integers(-(2**63), 2**63 - 1))
actions = st.sampled_from(
    [SettlementAction.TradeMining, SettlementAction.PnlRealization,
     SettlementAction.FundingDistribution]
    + [SettlementAction.FuturesExpiry(q)
       for q in (Quarter.March, Quarter.June, Quarter.September, Quarter.December)])
product_keys = st.sampled_from(
    [PERP, JUNE, TradableProductKey(FUTURES,
                                    TradableProductParameters.QuarterlyExpiryFuture(Quarter.March))])
metadata = st.sampled_from([SINGLE, FUND, {"t": "Empty"}, {"t": "QuarterlyExpiryFuture"}])


@st.composite
def signed_intents(draw):
    intent, _ = draw(intents())
    if draw(st.booleans()):
        intent.signature = draw(signatures)
    if hasattr(intent, "session_key_signature") and draw(st.booleans()):
        intent.session_key_signature = draw(signatures)
    return intent


@st.composite
def signed_amounts(draw):
    argument, _ = draw(amounts())
    return -Decimal(argument) if draw(st.booleans()) else argument


operator_requests = st.one_of(
    st.builds(Block, u64s),
    times,
    st.builds(AdvanceEpoch, u64s, times),
    st.builds(AdvanceSettlementEpoch, u64s, times, st.lists(actions, max_size=6)),
    st.builds(MintPriceCheckpoint, u64s),
    st.builds(UpdateProductListings, st.lists(product_keys, max_size=4),
              st.lists(product_keys, max_size=4)),
    st.builds(IndexPrice, st.sampled_from(["ETHP", ProductSymbol("BTCFH"), "SOLFZ"]),
              signed_amounts(), signed_amounts(), metadata, u64s),
)


def fields(request):
    """Every property of the request by name, in a comparable form: repr, as
    most property values (AdvanceTime, ProductSymbol) have no value equality."""
    return {name: repr(getattr(request, name)) for name, member in vars(type(request)).items()
            if isinstance(member, types.GetSetDescriptorType)}


def assert_read_back(request):
    cls = type(request)
    for document in (request.json, json.loads(json.dumps(request.json))):
        read = cls.from_json(document)
        assert type(read) is cls
        assert fields(read) == fields(request)
        assert repr(read) == repr(request)


@settings(max_examples=300, deadline=None)
@given(signed_intents())
def test_intents_read_back_field_for_field(intent):
    assert_read_back(intent)
    metadata = (1, "0x" + "00" * 20)
    assert type(intent).from_json(intent.json).hash_eip712(metadata) == intent.hash_eip712(metadata)


@settings(max_examples=300, deadline=None)
@given(operator_requests)
def test_operator_requests_read_back_field_for_field(request):
    assert_read_back(request)


def test_every_request_class_reads_back_and_shows_its_signature():
    classes = [*STRUCTS, Block, AdvanceTime, AdvanceEpoch, AdvanceSettlementEpoch,
               MintPriceCheckpoint, UpdateProductListings, IndexPrice]
    assert len(classes) == 14
    for cls in classes:
        assert cls.from_json.__text_signature__ == "($cls, ob)", cls
    # The index price's hash is over its fields, so it must survive too.
    price = IndexPrice("ETHP", "1.5", "-2", FUND, 7)
    assert IndexPrice.from_json(price.json).hash() == price.hash()


def test_amount_texts_are_recorded_like_constructor_arguments():
    document = WithdrawZOLIntent("1", "0x" + "00" * 32).json
    document["c"]["amount"] = "1.23456789e2"
    assert WithdrawZOLIntent.from_json(document).amount == Decimal("123.456789")


def order_document(**content):
    order = OrderIntent("ETHP", "main", OrderSide.Bid, OrderType.Limit, "0x" + "01" * 32, "1.5",
                        "2000", 0, None)
    document = order.json
    document["c"].update(content)
    return document


def settlement_document(*action_forms):
    document = AdvanceSettlementEpoch(1, AdvanceTime(1, 2), []).json
    document["c"]["actions"] = list(action_forms)
    return document


BAD_DOCUMENTS = [
    # the envelope
    (OrderIntent, {"t": "Foo", "c": {}}, "t: unknown tag 'Foo'"),
    (OrderIntent, {"t": "CancelOrder", "c": {}}, "t: expected 'Order', got 'CancelOrder'"),
    (Block, {"c": "0x1"}, "t: missing"),
    (Block, {"t": "Block", "c": "0x1", "x": 1}, "x: unknown member"),
    (Block, {"t": "Block", "c": "0x01"},
     "c: expected \"0x\" and hex digits without leading zeros, got '0x01'"),
    # members of the content, by kind and by value
    (OrderIntent, order_document(amount=1), "c.amount: expected str, got int"),
    (OrderIntent, order_document(price="1,5"), "c.price: Invalid value for decimal"),
    (OrderIntent, order_document(orderType=True), "c.orderType: expected int, got bool"),
    (OrderIntent, order_document(orderType=4), "c.orderType: unknown order type 4"),
    (OrderIntent, order_document(signature="0x" + "ab" * 64),
     "c.signature: Expected exactly 65 bytes"),
    (OrderIntent, order_document(stop_price="0"), "c.stop_price: unknown member"),
    (OrderIntent, order_document(**{"": "0"}), 'c."": unknown member'),
    (AdvanceTime, {"t": "AdvanceTime", "c": {"value": 1.0, "timestamp": 0}},
     "c.value: expected int, got float"),
    (AdvanceTime, {"t": "AdvanceTime", "c": {"value": 1, "timestamp": 2**63}},
     "c.timestamp: 9223372036854775808 is out of range for a signed 64-bit int"),
    (AdvanceTime, {"t": "AdvanceTime", "c": {"value": 1}}, "c.timestamp: missing"),
    # nested forms
    (AdvanceSettlementEpoch, settlement_document({"t": "tradeMining"}, {"t": "futuresExpiry"}),
     "c.actions[1].c: missing"),
    (AdvanceSettlementEpoch,
     settlement_document({"t": "futuresExpiry", "c": {"quarter": "march"}}),
     "c.actions[0].c.quarter: Error parsing string into struct: Invalid quarter"),
    # what is not plain data, found while reading the Python objects
    (OrderIntent, order_document(amount=Decimal(1)),
     "c.amount: invalid type: 'Decimal' is not str, int, float, bool, None, list or dict"),
    (AdvanceSettlementEpoch, settlement_document({"t": "tradeMining"}, {1: 2}),
     "c.actions[1]: mapping keys must be str"),
    (AdvanceTime, {"t": "AdvanceTime", "c": {"value": 2**64, "timestamp": 0}},
     "c.value: integer out of range"),
    (AdvanceTime, {"t": "AdvanceTime", "c": {"": {"value": 2**64}}},
     'c."".value: integer out of range'),
]


@pytest.mark.parametrize("cls, document, message", BAD_DOCUMENTS)
def test_documents_of_the_wrong_shape_name_the_path(cls, document, message):
    with pytest.raises(ZolCommonError) as raised:
        cls.from_json(document)
    assert str(raised.value) == message


def test_nested_readers_keep_their_messages_behind_the_path():
    listing = UpdateProductListings([PERP], []).json
    listing["c"]["removals"] = [{}]
    with pytest.raises(ZolCommonError, match=r"^c\.removals\[0\]: "):
        UpdateProductListings.from_json(listing)
    price = IndexPrice("ETHP", 1, 1, SINGLE, 0).json
    price["c"]["metadata"] = {"t": "Perp"}
    with pytest.raises(ZolCommonError, match=r"^c\.metadata: unknown variant `Perp`"):
        IndexPrice.from_json(price)


def test_nesting_and_the_argument_itself_are_bounded():
    deep = "leaf"
    for _ in range(100):
        deep = [deep]
    with pytest.raises(ZolCommonError, match=r"^c\.actions(\[0\])+: nesting is too deep$"):
        AdvanceSettlementEpoch.from_json(settlement_document(deep))
    with pytest.raises(ZolCommonError, match=r"^c\.amount: text of 1025 bytes is longer than 1024$"):
        OrderIntent.from_json(order_document(amount="1" * 1025))
    with pytest.raises(TypeError, match="argument 'ob'"):
        Block.from_json('{"t": "Block", "c": "0x1"}')

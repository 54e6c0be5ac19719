"""The conventions every class of the module shares, checked on every class
reachable from `import zol_python`. A new class adds one sample row; its own
behaviour is tested in the file of its submodule."""
import copy
import types

import pytest

import zol_python
from zol_python.common import OperatorContext, ProductSymbol, TokenSymbol
from zol_python.common.accounting import MarkPriceMetadata
from zol_python.common import specs, state, transactions
from zol_python.common.enums import OrderSide, OrderType, PositionSide, PriceDirection, TradeSide
from zol_python.common import requests
from zol_python.common.requests import AdvanceTime, intents
from zol_python.common.state import keys
from zol_python.decimal import Decimal
from zol_python.h256 import H256

ADDRESS = "0x00" + "ab" * 20
HASH25 = "0x" + "cd" * 25
NONCE = "0x" + "ef" * 32

PERPETUAL_TEXT = ('(SingleNamePerpetual :underlying "ETH" :tick-size 0.1 :max-order-notional '
                  '1000000 :max-taker-price-deviation 0.02 :min-order-size 0.0001)')
SPECS_FIELDS = dict(underlying="ETH", tick_size="0.1", max_order_notional=1000000,
                    max_taker_price_deviation="0.02", min_order_size="0.0001")

# One instance per class, for the instance-level checks. None: the class has
# no instance that can be made without outside configuration.
SAMPLES = {
    "Decimal": lambda: Decimal("1.5"),
    "H256": lambda: H256.zero(),
    "AdvanceTime": lambda: AdvanceTime(1, 2),
    "AdvanceEpoch": lambda: requests.AdvanceEpoch(1, AdvanceTime(1, 2)),
    "AdvanceSettlementEpoch": lambda: requests.AdvanceSettlementEpoch(
        1, AdvanceTime(1, 2), [requests.SettlementAction.TradeMining]),
    "Block": lambda: requests.Block(26),
    "IndexPrice": lambda: requests.IndexPrice("ETHP", 1, 2, {"t": "SingleNamePerpetual"}, 3),
    "MintPriceCheckpoint": lambda: requests.MintPriceCheckpoint(5),
    "UpdateProductListings": lambda: requests.UpdateProductListings([], []),
    "SettlementAction": lambda: requests.SettlementAction.PnlRealization,
    "OrderIntent": lambda: intents.OrderIntent("ETHP", "main", OrderSide.Bid, OrderType.Limit,
                                               NONCE, 1, 2, 0, None),
    "CancelOrderIntent": lambda: intents.CancelOrderIntent("ETHP", HASH25, NONCE, None),
    "CancelAllIntent": lambda: intents.CancelAllIntent("ETHP", "main", NONCE),
    "ProfileUpdateIntent": lambda: intents.ProfileUpdateIntent(NONCE, True),
    "WithdrawIntent": lambda: intents.WithdrawIntent("main", "0x" + "ab" * 20, 1, NONCE),
    "WithdrawZOLIntent": lambda: intents.WithdrawZOLIntent(1, NONCE),
    "InsuranceFundWithdrawIntent": lambda: intents.InsuranceFundWithdrawIntent("0x" + "ab" * 20,
                                                                               1, NONCE),
    "OrderSide": lambda: OrderSide.Ask,
    "OrderType": lambda: OrderType.StopLimit,
    "TraderKey": lambda: keys.TraderKey(ADDRESS),
    "StrategyKey": lambda: keys.StrategyKey(ADDRESS, "0x01020304"),
    "PositionKey": lambda: keys.PositionKey(ADDRESS, "0x01020304", "ETHP"),
    "BookOrderKey": lambda: keys.BookOrderKey("ETHP", HASH25),
    "PriceKey": lambda: keys.PriceKey("ETHP", HASH25),
    "InsuranceFundKey": lambda: keys.InsuranceFundKey(),
    "StatsKey": lambda: keys.StatsKey(ADDRESS),
    "SignerKey": lambda: keys.SignerKey(ADDRESS),
    "InsuranceFundContributionKey": lambda: keys.InsuranceFundContributionKey(ADDRESS),
    "EpochMetadataKey": lambda: keys.EpochMetadataKey(3),
    "SpecsKey": lambda: keys.SpecsKey(specs.SpecsKind.QuarterlyExpiryFuture, "ETHF{}"),
    "TradableProductKey": lambda: keys.TradableProductKey(
        keys.SpecsKey(specs.SpecsKind.QuarterlyExpiryFuture, "ETHF{}"),
        state.TradableProductParameters.QuarterlyExpiryFuture(specs.Quarter.June)),
    "TradableProductParameters": lambda: state.TradableProductParameters.QuarterlyExpiryFuture(
        specs.Quarter.December),
    "SpecsKind": lambda: specs.SpecsKind.KYC,
    "ProductSpecs": lambda: state.Specs(PERPETUAL_TEXT).as_product_specs(
        specs.SpecsKind.SingleNamePerpetual),
    "SingleNamePerpetual": lambda: specs.SingleNamePerpetual(**SPECS_FIELDS),
    # No operation gives Python an IndexFundPerpetual; see test_specs.py.
    "IndexFundPerpetual": None,
    "QuarterlyExpiryFuture": lambda: specs.QuarterlyExpiryFuture(**SPECS_FIELDS),
    "Quarter": lambda: specs.Quarter.September,
    "ItemKind": lambda: state.ItemKind.Stats,
    "Item": lambda: state.Stats(1, 2).as_item(),
    "BookOrder": lambda: state.BookOrder(OrderSide.Bid, 1, 2, ADDRESS, "0x01020304", 3, 4),
    "Stats": lambda: state.Stats(1, "2.5"),
    "Signer": lambda: state.Signer("ab" * 32),
    "Specs": lambda: state.Specs("(Perpetual)"),
    "TradableProduct": lambda: state.TradableProduct(),
    "EpochMetadata": lambda: state.EpochMetadata(1, {"ETHP": 3}),
    "QuenteralSMT": lambda: state.QuenteralSMT(),
    "MerkleProof": lambda: state.QuenteralSMT().merkle_proof([]),
    "StrategyUpdateKind": lambda: transactions.StrategyUpdateKind.Deposit,
    "InsuranceFundUpdateKind": lambda: transactions.InsuranceFundUpdateKind.Withdraw,
    "TraderUpdateKind": lambda: transactions.TraderUpdateKind.Profile,
    "PositionSide": lambda: PositionSide.Long,
    "TradeSide": lambda: TradeSide.Taker,
    "PriceDirection": lambda: PriceDirection.Flat,
    "Balance": lambda: state.Balance.default(),
    "Trader": lambda: state.Trader("1.5", 2, "0x" + "ab" * 20, True),
    "Strategy": lambda: state.Strategy("main"),
    "Position": lambda: state.Position(PositionSide.Short, "1.5", 100),
    "Price": lambda: state.Price(100, MarkPriceMetadata.Average(300, 3), 1, 2),
    "InsuranceFund": lambda: state.InsuranceFund.default(),
    "InsuranceFundContribution": lambda: state.InsuranceFundContribution.default(),
    "MarkPriceMetadata": lambda: MarkPriceMetadata.Ema("0.25"),
    "ProductSymbol": lambda: ProductSymbol("ETHP"),
    "TokenSymbol": lambda: TokenSymbol.USDC,
    "OperatorContext": None,  # needs a deployment file; see test_operator_context.py
}

# Classes whose comparisons are their own: Decimal compares with anything its
# constructor accepts and raises DecimalError for anything else.
OWN_COMPARISON = {"Decimal"}


def reachable_classes():
    found = []

    def walk(module):
        for name in getattr(module, "__all__", []):
            value = getattr(module, name)
            if isinstance(value, types.ModuleType):
                walk(value)
            elif isinstance(value, type) and not issubclass(value, BaseException):
                found.append((module, value))

    walk(zol_python)
    return found


CLASSES = reachable_classes()
IDS = [cls.__name__ for _, cls in CLASSES]


def test_every_class_has_a_sample_row():
    assert sorted(IDS) == sorted(SAMPLES)


@pytest.mark.parametrize("module, cls", CLASSES, ids=IDS)
def test_classes_are_sealed_slotless_and_named_plainly(module, cls):
    assert cls.__bases__ == (object,)
    assert cls.__module__ == f"zol_python.{module.__name__}" or cls.__module__.endswith(
        "." + module.__name__)
    assert "." not in cls.__name__ and cls.__qualname__ == cls.__name__
    assert cls.__dictoffset__ == 0 and cls.__weakrefoffset__ == 0
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})


@pytest.mark.parametrize("module, cls", CLASSES, ids=IDS)
def test_text_signatures_name_their_receiver(module, cls):
    for name, member in vars(cls).items():
        if name.startswith("__") and name not in ("__deepcopy__", "__getstate__",
                                                  "__setstate__"):
            continue
        if isinstance(member, types.MethodDescriptorType):
            assert member.__text_signature__.startswith("($self"), name
        elif isinstance(member, types.ClassMethodDescriptorType):
            assert member.__text_signature__.startswith("($cls"), name
        elif isinstance(member, staticmethod):
            assert not member.__func__.__text_signature__.startswith("($"), name
    if "__deepcopy__" in vars(cls):
        assert cls.__deepcopy__.__text_signature__ == "($self, _memo)"


@pytest.mark.parametrize("module, cls", CLASSES, ids=IDS)
def test_instances_follow_the_shared_protocols(module, cls):
    make = SAMPLES[cls.__name__]
    if make is None:
        pytest.skip("no configuration-free instance")
    obj = make()
    with pytest.raises(AttributeError):
        obj.not_a_member = 1
    if "__eq__" in vars(cls) and cls.__name__ not in OWN_COMPARISON:
        assert (obj == object()) is False and (obj != object()) is True
        assert obj == make()
    if "__deepcopy__" in vars(cls):
        twin = copy.deepcopy(obj)
        # A class without equality of its own (QuenteralSMT) compares by
        # identity; its copies are checked by content in its own tests.
        assert twin is not obj and type(twin) is cls
        if "__eq__" in vars(cls):
            assert twin == obj
        with pytest.raises(TypeError, match="^argument '_memo': "):
            obj.__deepcopy__([])
    if cls.__hash__ is not None and "__eq__" in vars(cls):
        assert hash(obj) == hash(make())
    for name, member in vars(cls).items():
        if isinstance(member, types.GetSetDescriptorType):
            with pytest.raises(AttributeError):
                delattr(obj, name)


def test_classes_without_a_constructor_say_so():
    with pytest.raises(TypeError, match="^No constructor defined$"):
        OperatorContext()
    with pytest.raises(TypeError, match="^No constructor defined$"):
        H256()

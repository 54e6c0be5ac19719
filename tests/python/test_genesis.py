"""QuenteralSMT.from_genesis, checked against an independent model.

The model holds the leaves genesis should write (key bytes to item object);
its root is computed from the definition of the full 256-level tree
(tree_model). The tradable products each specification lists are written out
here from the listing rule's documented examples, not asked of the module."""
import logging
from datetime import datetime, timedelta, timezone

import pytest

from zol_python.common import TokenSymbol, ZolCommonError
from zol_python.common.specs import Quarter, SpecsKind
from zol_python.common.state import (Balance, EpochMetadata, InsuranceFund, QuenteralSMT, Specs,
                                     TradableProduct, TradableProductParameters)
from zol_python.common.state.keys import (EpochMetadataKey, InsuranceFundKey, SpecsKey,
                                          TradableProductKey)
from zol_python.decimal import Decimal

from tree_model import model_root


def utc(*fields):
    return datetime(*fields, tzinfo=timezone.utc)


PERPETUAL = SpecsKey(SpecsKind.SingleNamePerpetual, "ETHP")
FUND = SpecsKey(SpecsKind.IndexFundPerpetual, "DEFIP")
FUTURES = SpecsKey(SpecsKind.QuarterlyExpiryFuture, "ETHF{}")
GATEWAY = SpecsKey(SpecsKind.MarketGateway, "GW")
TEXTS = {
    PERPETUAL: '(SingleNamePerpetual :name "ETHP" :underlying "ETH" :tick-size 0.1)',
    FUND: '(IndexFundPerpetual :name "DEFIP" :allocation {"ETH" 0.5 "BTC" 0.5})',
    FUTURES: '(QuarterlyExpiryFuture :underlying "ETH" :tick-size 0.1)',
    GATEWAY: "(Gateway)",
}


def future(quarter):
    return TradableProductKey(FUTURES, TradableProductParameters.QuarterlyExpiryFuture(quarter))


def fund_balance():
    out = Balance(Decimal("1000.5"), TokenSymbol.USDC)
    out[TokenSymbol.ZOL] = Decimal("3")
    return out


def fund_item():
    out = InsuranceFund(Decimal("1000.5"), TokenSymbol.USDC)
    out[TokenSymbol.ZOL] = Decimal("3")
    return out


def model_of(specs, products, fee_pool):
    model = {
        InsuranceFundKey().encode_key().as_bytes(): fund_item(),
        EpochMetadataKey(1).encode_key().as_bytes(): EpochMetadata(fee_pool, {}),
    }
    for key in specs:
        model[key.encode_key().as_bytes()] = Specs(TEXTS[key])
    for key in products:
        model[key.encode_key().as_bytes()] = TradableProduct()
    return model


# (genesis time, specification keys, the tradable products they list then)
CASES = [
    (utc(2025, 1, 15), [], []),
    (utc(2025, 1, 15), [PERPETUAL, FUND, FUTURES],
     [TradableProductKey(PERPETUAL), TradableProductKey(FUND),
      future(Quarter.March), future(Quarter.June)]),
    # exactly 7 days before the March expiry: the quarter after next joins
    (utc(2025, 3, 21, 8), [FUTURES],
     [future(Quarter.March), future(Quarter.June), future(Quarter.September)]),
    (utc(2025, 3, 21, 7, 59, 59), [FUTURES], [future(Quarter.March), future(Quarter.June)]),
    (utc(2025, 12, 20), [FUTURES, PERPETUAL],
     [future(Quarter.December), future(Quarter.March), future(Quarter.June),
      TradableProductKey(PERPETUAL)]),
    # a gateway lists nothing: only its specs leaf
    (utc(2025, 1, 15), [GATEWAY, PERPETUAL], [TradableProductKey(PERPETUAL)]),
]


@pytest.mark.parametrize("current_time, specs, products", CASES)
def test_genesis_holds_the_model_leaves(operator_context, current_time, specs, products):
    tree = QuenteralSMT.from_genesis(fund_balance(), "12.3456789", {k: TEXTS[k] for k in specs},
                                     current_time)
    model = model_of(specs, products, Decimal("12.345678"))
    assert tree.root().as_bytes() == model_root(model)
    leaves = {(w.as_bytes(), i.abi_encoded_value()) for w, i in tree.all_leaves()}
    assert leaves == {(k, v.abi_encoded_value()) for k, v in model.items()}


def test_genesis_does_not_depend_on_the_order_of_the_specs(operator_context):
    specs = {k: TEXTS[k] for k in [PERPETUAL, FUND, FUTURES, GATEWAY]}
    forward = QuenteralSMT.from_genesis(fund_balance(), 1, specs, utc(2025, 3, 25))
    backward = QuenteralSMT.from_genesis(fund_balance(), 1, dict(reversed(specs.items())),
                                         utc(2025, 3, 25))
    assert list(specs) != list(dict(reversed(specs.items())))
    assert forward.root() == backward.root()


def test_genesis_reads_back_the_fund_and_the_first_epoch(operator_context):
    tree = QuenteralSMT.from_genesis(fund_balance(), Decimal("2.5"), {}, utc(2025, 1, 15))
    assert len(tree.all_leaves()) == 2
    assert tree.insurance_fund(InsuranceFundKey()) == fund_item()
    assert tree.epoch_metadata(EpochMetadataKey(1)) == EpochMetadata("2.5", {})
    assert tree.epoch_metadata(EpochMetadataKey(2)) is None


def test_a_specification_that_fails_ends_genesis(operator_context):
    too_long = SpecsKey(SpecsKind.QuarterlyExpiryFuture, "ABCDEFGHIJKLMNOPQRSTF{}")
    with pytest.raises(ZolCommonError) as e:
        QuenteralSMT.from_genesis(fund_balance(), 1, {PERPETUAL: "(x)", too_long: "(y)"},
                                  utc(2025, 1, 15))
    assert str(e.value) == ("Specs name ABCDEFGHIJKLMNOPQRSTF{} is too long for a tradable "
                            "product key")


ARGUMENT_ERRORS = [
    # arguments are converted in order: the first bad one is named
    (dict(insurance_fund_cap=InsuranceFundKey(), zol_fee_pool="x", specs=[]),
     TypeError, "argument 'insurance_fund_cap': 'InsuranceFundKey' object is not an instance "
                "of 'Balance'"),
    (dict(specs=[(PERPETUAL, "(x)")]),
     TypeError, "argument 'specs': 'list' object is not an instance of 'dict'"),
    (dict(specs={PERPETUAL: b"(x)"}),
     TypeError, "argument 'specs': 'bytes' object is not an instance of 'str'"),
    (dict(specs={"ETHP": "(x)"}),
     TypeError, "argument 'specs': 'str' object is not an instance of 'SpecsKey'"),
    (dict(current_time=datetime(2025, 1, 15)),
     TypeError, "argument 'current_time': expected a datetime with non-None tzinfo"),
    (dict(current_time=datetime(2025, 1, 15, tzinfo=timezone(timedelta(hours=1)))),
     ValueError, "expected datetime.timezone.utc"),
    (dict(current_time="2025-01-15T00:00:00Z"),
     TypeError, "argument 'current_time': 'str' object is not an instance of 'datetime'"),
]


@pytest.mark.parametrize("overrides, error, message", ARGUMENT_ERRORS)
def test_argument_errors(operator_context, overrides, error, message):
    arguments = dict(insurance_fund_cap=fund_balance(), zol_fee_pool=1, specs={},
                     current_time=utc(2025, 1, 15))
    arguments.update(overrides)
    with pytest.raises(error) as e:
        QuenteralSMT.from_genesis(**arguments)
    assert type(e.value) is error and str(e.value) == message


def test_signature():
    assert QuenteralSMT.from_genesis.__text_signature__ == (
        "($cls, insurance_fund_cap, zol_fee_pool, specs, current_time)")


def test_genesis_reports_each_step(operator_context, caplog):
    with caplog.at_level(logging.DEBUG, logger="zol_python"):
        QuenteralSMT.from_genesis(fund_balance(), 1, {PERPETUAL: "(x)"}, utc(2025, 1, 15))
    steps = [r.getMessage() for r in caplog.records
             if r.name == "zol_python" and not r.getMessage().startswith("Current tradable")]
    assert steps == [
        "Inserting empty insurance fund into smt",
        "Inserting empty epoch metadata into smt",
        "Inserting specs leaf key into smt",
        "Determining tradable products from specs",
        "Inserting tradable products into smt",
        "Inserting tradable product leaf key into smt",
    ]

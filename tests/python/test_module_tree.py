import importlib
import sys

import pytest

import zol_python

SUBMODULES = {
    "zol_python.decimal": "decimal",
    "zol_python.h256": "h256",
    "zol_python.common": "common",
    "zol_python.common.requests": "requests",
    "zol_python.common.requests.intents": "intents",
    "zol_python.common.enums": "enums",
    "zol_python.common.state": "state",
    "zol_python.common.state.keys": "keys",
    "zol_python.common.transactions": "transactions",
    "zol_python.common.specs": "specs",
    "zol_python.common.accounting": "accounting",
}


def reach(dotted):
    obj = zol_python
    for part in dotted.split(".")[1:]:
        obj = getattr(obj, part)
    return obj


@pytest.mark.parametrize("dotted,short", SUBMODULES.items())
def test_every_submodule_is_importable_and_is_the_attribute(dotted, short):
    assert sys.modules[dotted] is reach(dotted)
    assert importlib.import_module(dotted) is reach(dotted)
    assert reach(dotted).__name__ == short


def test_top_level_registration_order_and_doc():
    assert zol_python.__all__ == ["decimal", "h256", "common"]
    assert zol_python.__doc__ == "Native bindings and utilities for Python."


def test_all_lists_exactly_the_members_in_registration_order():
    assert zol_python.common.__all__ == [
        "requests", "enums", "state", "transactions", "specs", "accounting",
        "get_operator_context", "ProductSymbol", "TokenSymbol", "OperatorContext", "ZolCommonError",
    ]
    assert zol_python.h256.__all__ == ["H256", "H256Error"]
    assert zol_python.decimal.__all__ == ["Decimal", "DecimalError"]
    assert zol_python.common.requests.__all__ == [
        "AdvanceEpoch", "AdvanceTime", "AdvanceSettlementEpoch", "Block", "IndexPrice",
        "MintPriceCheckpoint", "UpdateProductListings", "SettlementAction", "intents",
    ]
    assert zol_python.common.state.__all__ == [
        "ItemKind", "Item", "TradableProductParameters", "QuenteralSMT", "MerkleProof", "Balance", "Trader", "Strategy",
        "Position", "BookOrder", "Price", "InsuranceFund", "Stats", "Signer", "Specs",
        "TradableProduct", "InsuranceFundContribution", "EpochMetadata", "keys",
    ]
    assert zol_python.common.state.keys.__all__ == [
        "TraderKey", "StrategyKey", "PositionKey", "BookOrderKey", "PriceKey", "InsuranceFundKey",
        "StatsKey", "SignerKey", "SpecsKey", "TradableProductKey", "InsuranceFundContributionKey",
        "EpochMetadataKey",
    ]
    assert zol_python.common.specs.__all__ == [
        "SpecsKind", "ProductSpecs", "SingleNamePerpetual", "IndexFundPerpetual",
        "QuarterlyExpiryFuture", "Quarter",
    ]
    for module in map(reach, SUBMODULES):
        for name in getattr(module, "__all__", []):
            assert hasattr(module, name)


def test_from_import_of_a_nested_module():
    from zol_python.common.state import keys

    assert keys is zol_python.common.state.keys


EXCEPTIONS = [
    (zol_python.common.ZolCommonError, "zol_common", "ZolCommonError"),
    (zol_python.decimal.DecimalError, "decimal", "DecimalError"),
    (zol_python.h256.H256Error, "h256", "H256Error"),
]


@pytest.mark.parametrize("exc,module,name", EXCEPTIONS)
def test_exception_types(exc, module, name):
    assert exc.__module__ == module
    assert exc.__name__ == name
    assert exc.__bases__ == (Exception,)
    assert exc.__doc__ is None
    assert str(exc("a message")) == "a message"


def test_exception_types_are_unrelated():
    types = [e for e, _, _ in EXCEPTIONS]
    for a in types:
        for b in types:
            assert issubclass(a, b) == (a is b)


def test_second_import_finds_the_same_module(run_python):
    proc = run_python(
        "import sys, zol_python, importlib\n"
        "m = sys.modules['zol_python']\n"
        "assert importlib.import_module('zol_python') is m\n"
        "import zol_python.common.state.keys as k\n"
        "assert k is zol_python.common.state.keys\n"
        "print('ok')"
    )
    assert proc.stdout.strip() == "ok", proc.stderr

import importlib
import shutil
import subprocess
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


def test_exception_types_exist_from_import(run_python):
    # Types created lazily could be created twice by racing threads.
    done = run_python(
        "import gc, zol_python\n"
        "names = {(t.__module__, t.__name__) for t in gc.get_objects()\n"
        "         if isinstance(t, type) and issubclass(t, BaseException)}\n"
        "print(sorted(n for n in names if n[0] in ('zol_python', 'zol_common', 'decimal', 'h256')))")
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == str(sorted([
        ("zol_python", "InternalError"), ("zol_common", "ZolCommonError"),
        ("decimal", "DecimalError"), ("h256", "H256Error")]))


def test_the_logger_is_fetched_at_import(run_python):
    # Fetched on first use, two threads' first events could both fetch it.
    done = run_python(
        "import sys, zol_python\n"
        "logging = sys.modules.get('logging')\n"
        "print(logging is not None and 'zol_python' in logging.Logger.manager.loggerDict)")
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "True"


def test_the_module_uses_no_private_interpreter_functions():
    nm = shutil.which("nm")
    if nm is None:
        pytest.skip("nm is not installed")
    listing = subprocess.run([nm, "-D", "--undefined-only", zol_python.__file__],
                             capture_output=True, text=True, check=True).stdout
    private = sorted(line.split()[-1] for line in listing.splitlines()
                     if line.split()[-1].startswith("_Py"))
    # Only what the public headers' own macros refer to.
    assert set(private) <= {"_Py_Dealloc", "_Py_NoneStruct", "_Py_TrueStruct",
                            "_Py_FalseStruct", "_Py_NotImplementedStruct"}, private

"""The transaction kind enumerations of zol_python.common.transactions."""
import pytest

from zol_python.common import ZolCommonError
from zol_python.common.transactions import (InsuranceFundUpdateKind, StrategyUpdateKind,
                                            TraderUpdateKind)

KINDS = [
    (StrategyUpdateKind,
     ["Unassigned", "Deposit", "Withdraw", "WithdrawIntent", "FundingPayment", "RealizedPnl"]),
    (TraderUpdateKind,
     ["Unassigned", "Deposit", "Withdraw", "WithdrawZOLIntent", "TradeMiningReward", "Profile"]),
    (InsuranceFundUpdateKind, ["Unassigned", "Deposit", "Withdraw"]),
]
IDS = [cls.__name__ for cls, _ in KINDS]


@pytest.mark.parametrize("cls, names", KINDS, ids=IDS)
def test_variants_by_name_and_value(cls, names):
    for value, name in enumerate(names):
        variant = getattr(cls, name)
        assert int(variant) == value and variant == value
        assert repr(variant) == f"{cls.__name__}.{name}"
        if name != "Unassigned":
            assert cls(name) == variant


@pytest.mark.parametrize("cls, names", KINDS, ids=IDS)
@pytest.mark.parametrize("text", ["Unassigned", "deposit", " Deposit", "Deposit ", "", "Dé\"x"])
def test_other_names_are_refused(cls, names, text):
    with pytest.raises(ZolCommonError) as e:
        cls(text)
    escaped = text.replace('"', '\\"')
    assert str(e.value) == f'Invalid {cls.__name__} value "{escaped}"'


def test_docstrings_and_argument_type():
    assert StrategyUpdateKind.__doc__.endswith(
        "Enumerates different scenarios like deposits, withdrawals, and other events\n"
        "that impact a trader's strategy, enabling appropriate response and adjustment in the "
        "strategy.")
    assert TraderUpdateKind.__doc__.endswith("Differentiates various types of trader updates.")
    with pytest.raises(TypeError, match="^argument 'name': "):
        TraderUpdateKind(5)
    assert TraderUpdateKind.Deposit != StrategyUpdateKind.Deposit  # same value, other class

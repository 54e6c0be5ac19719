"""Leak families of zol_python.common.transactions."""
from leak_families.registry import family, raises


@family
def transaction_kinds():
    from zol_python.common import ZolCommonError
    from zol_python.common.transactions import (InsuranceFundUpdateKind, StrategyUpdateKind,
                                                TraderUpdateKind)

    kinds = [StrategyUpdateKind, InsuranceFundUpdateKind, TraderUpdateKind]
    name, unassigned, wrong, integer = "Withdraw", "Unassigned", "withdraw", 1

    def one_round():
        for cls in kinds:
            made = cls(name)
            repr(made), int(made), hash(made), made == integer, made != cls.Deposit
            raises(ZolCommonError, cls, unassigned)
            raises(ZolCommonError, cls, wrong)
            raises(TypeError, cls, integer)

    return one_round, [*kinds, ZolCommonError, name, unassigned, wrong, integer]

# zol_python.common.transactions
from typing import ClassVar, Self, final

__all__ = ['StrategyUpdateKind', 'InsuranceFundUpdateKind', 'TraderUpdateKind']


@final
class StrategyUpdateKind:
    """Differentiates various types of strategy updates.

    Enumerates different scenarios like deposits, withdrawals, and other events
    that impact a trader's strategy, enabling appropriate response and adjustment in the strategy.
    """
    def __new__(cls, name: str) -> Self: ...
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...
    def __int__(self) -> int: ...
    Unassigned: ClassVar[StrategyUpdateKind]
    Deposit: ClassVar[StrategyUpdateKind]
    Withdraw: ClassVar[StrategyUpdateKind]
    WithdrawIntent: ClassVar[StrategyUpdateKind]
    FundingPayment: ClassVar[StrategyUpdateKind]
    RealizedPnl: ClassVar[StrategyUpdateKind]
    def __hash__(self) -> int: ...


@final
class InsuranceFundUpdateKind:
    def __new__(cls, name: str) -> Self: ...
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...
    def __int__(self) -> int: ...
    Unassigned: ClassVar[InsuranceFundUpdateKind]
    Deposit: ClassVar[InsuranceFundUpdateKind]
    Withdraw: ClassVar[InsuranceFundUpdateKind]
    def __hash__(self) -> int: ...


@final
class TraderUpdateKind:
    """Differentiates various types of trader updates."""
    def __new__(cls, name: str) -> Self: ...
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...
    def __int__(self) -> int: ...
    Unassigned: ClassVar[TraderUpdateKind]
    Deposit: ClassVar[TraderUpdateKind]
    Withdraw: ClassVar[TraderUpdateKind]
    WithdrawZOLIntent: ClassVar[TraderUpdateKind]
    TradeMiningReward: ClassVar[TraderUpdateKind]
    Profile: ClassVar[TraderUpdateKind]
    def __hash__(self) -> int: ...

# zol_python.common.requests
from collections.abc import Sequence
from typing import Any, ClassVar, Self, final
from zol_python.common import ProductSymbol
from zol_python.common.specs import Quarter
from zol_python.common.state.keys import TradableProductKey
from zol_python.decimal import Decimal

__all__ = ['AdvanceEpoch', 'AdvanceTime', 'AdvanceSettlementEpoch', 'Block', 'IndexPrice', 'MintPriceCheckpoint', 'UpdateProductListings', 'SettlementAction', 'intents']


@final
class AdvanceEpoch:
    def __new__(cls, epoch_id: int, time: AdvanceTime) -> Self: ...
    @property
    def epoch_id(self) -> int: ...
    @property
    def time(self) -> AdvanceTime: ...
    @property
    def json(self) -> dict[str, Any]: ...


@final
class AdvanceTime:
    def __new__(cls, value: int, timestamp: int) -> Self: ...
    @property
    def value(self) -> int: ...
    @property
    def timestamp(self) -> int: ...
    @property
    def json(self) -> dict[str, Any]: ...


@final
class AdvanceSettlementEpoch:
    def __new__(cls, epoch_id: int, time: AdvanceTime, actions: Sequence[SettlementAction]) -> Self: ...
    @property
    def epoch_id(self) -> int:
        """The settlement epoch id"""
        ...
    @property
    def time(self) -> AdvanceTime: ...
    @property
    def actions(self) -> list[SettlementAction]:
        """The list of actions covered by this settlement epoch"""
        ...
    @property
    def json(self) -> dict[str, Any]: ...


@final
class Block:
    """A block number from Ethereum. A single block producer sequences blocks together with the other requests, so that every execution operator applies Ethereum events in the same order. Some events (deposits) may only be processed on confirmed blocks; the consumer counts confirmations during execution, and the producer only posts block numbers."""
    def __new__(cls, number: int) -> Self: ...
    @property
    def json(self) -> dict[str, Any]: ...


@final
class IndexPrice:
    """An index price is the price update of an instrument coming from the price feed.

    It is signed by the price feed's enclave.
    """
    def __new__(cls, symbol: ProductSymbol | str, price: Decimal | str | int | float, prev_price: Decimal | str | int | float, metadata: dict[str, Any], timestamp: int) -> Self: ...
    def hash(self) -> str: ...
    @property
    def symbol(self) -> ProductSymbol:
        """Symbol of the instrument"""
        ...
    @property
    def price(self) -> Decimal:
        """Current market price in the source exchange"""
        ...
    @property
    def prev_price(self) -> Decimal:
        """The previous price update. Useful to prove that no prices were skipped."""
        ...
    @property
    def metadata(self) -> dict[str, Any]:
        """Additional metadata required by the price feed to initialize"""
        ...
    @property
    def timestamp(self) -> int: ...
    @property
    def json(self) -> dict[str, Any]: ...


@final
class MintPriceCheckpoint:
    def __new__(cls, time_value: int) -> Self: ...
    @property
    def time_value(self) -> int: ...
    @property
    def json(self) -> dict[str, Any]: ...


@final
class UpdateProductListings:
    """Sent by the operator's clock tick, from the current wall-clock time, to add products to or remove them from the exchange's listings (for example, the futures of one specs class are listed at different times)."""
    def __new__(cls, additions: Sequence[TradableProductKey], removals: Sequence[TradableProductKey]) -> Self: ...
    @property
    def additions(self) -> list[TradableProductKey]: ...
    @property
    def removals(self) -> list[TradableProductKey]: ...
    @property
    def json(self) -> dict[str, Any]: ...


@final
class SettlementAction:
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...
    @classmethod
    def FuturesExpiry(cls, quarter: Quarter) -> SettlementAction: ...
    def futures_quarter(self) -> Quarter | None: ...
    TradeMining: ClassVar[SettlementAction]
    PnlRealization: ClassVar[SettlementAction]
    FundingDistribution: ClassVar[SettlementAction]
from zol_python.common.requests import intents as intents

# zol_python.common.enums
from typing import ClassVar, Self, final
from zol_python.decimal import Decimal

__all__ = ['OrderSide', 'OrderType', 'PositionSide', 'TradeSide', 'PriceDirection']


@final
class OrderSide:
    def __new__(cls, name: str) -> Self: ...
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...
    def __int__(self) -> int: ...
    Bid: ClassVar[OrderSide]
    Ask: ClassVar[OrderSide]


@final
class OrderType:
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...
    __hash__: ClassVar[None]  # type: ignore[assignment]
    Limit: ClassVar[OrderType]
    Market: ClassVar[OrderType]
    StopLimit: ClassVar[OrderType]
    PostOnlyLimit: ClassVar[OrderType]


@final
class PositionSide:
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...
    def __int__(self) -> int: ...
    Empty: ClassVar[PositionSide]
    Long: ClassVar[PositionSide]
    Short: ClassVar[PositionSide]


@final
class TradeSide:
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...
    def __int__(self) -> int: ...
    def trading_fee(self, amount: Decimal, price: Decimal) -> Decimal: ...
    Maker: ClassVar[TradeSide]
    Taker: ClassVar[TradeSide]


@final
class PriceDirection:
    """Direction of the price movement compared to the last price update executed."""
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...
    def __int__(self) -> int: ...
    Up: ClassVar[PriceDirection]
    Down: ClassVar[PriceDirection]
    Flat: ClassVar[PriceDirection]
    Unknown: ClassVar[PriceDirection]

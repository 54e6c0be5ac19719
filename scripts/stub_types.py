"""What the stub generator cannot read from the module itself.

RESULTS: the annotation of a result the bindings build by hand (their C++
type is a bare Python object), by "Class.member".
MEMBERS: stub text for members a class gets from slots it fills by hand
(mappings, lengths, Decimal's comparisons), whose docstrings are CPython's
own, and for class attributes that are not instances of their class, by
class and name.
"""
RESULTS: dict[str, str] = {
    "Item.decode_key": (
        "TraderKey | StrategyKey | PositionKey | BookOrderKey | PriceKey | InsuranceFundKey"
        " | StatsKey | SignerKey | SpecsKey | TradableProductKey"
        " | InsuranceFundContributionKey | EpochMetadataKey"
    ),
}

# Decimal compares with anything its constructor takes (its own slot).
_DECIMAL_OPERAND = "Decimal | str | int | float"
_DECIMAL = {
    "__eq__": "def __eq__(self, value: object, /) -> bool: ...",
    "__ne__": "def __ne__(self, value: object, /) -> bool: ...",
} | {
    f"__{op}__": f"def __{op}__(self, value: {_DECIMAL_OPERAND}, /) -> bool: ..."
    for op in ("lt", "le", "gt", "ge")
}

# Balance and InsuranceFund read and write amounts by token symbol.
_TOKEN_MAP = {
    "__len__": "def __len__(self) -> int: ...",
    "__getitem__": "def __getitem__(self, key: TokenSymbol, /) -> Decimal: ...",
    "__setitem__": "def __setitem__(self, key: TokenSymbol, value: Decimal, /) -> None: ...",
    "__delitem__": "def __delitem__(self, key: TokenSymbol, /) -> NoReturn: ...",
}

MEMBERS: dict[str, dict[str, str]] = {
    "Decimal": _DECIMAL,
    "Balance": _TOKEN_MAP,
    "InsuranceFund": _TOKEN_MAP,
    "ProductSymbol": {"__len__": "def __len__(self) -> int: ..."},
    "ItemKind": {"discriminants": "discriminants: ClassVar[dict[str, int]]"},
}

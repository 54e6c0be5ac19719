"""Leaf encodings of every item kind from Python next to eth_abi encoding and
decoding the same value trees, all measured in one run.

Each item holds realistic contents: balances of two tokens, an epoch's ten
book ordinals, a 200-byte product-definition text. Each figure is the best of
several timeit repeats, in microseconds per call (each side's call timed
alone, with no lambda around it), the repeats of the two sides interleaved
so that a change in machine load hits both alike, with
eth_abi's time divided by ours (how many times faster the module is; goal: at
least 50x).
"""
import timeit

import eth_abi

from bench_operator_context import configure_operator_context
from bench_report import record

configure_operator_context()

from zol_python.common import TokenSymbol  # noqa: E402
from zol_python.common.accounting import MarkPriceMetadata  # noqa: E402
from zol_python.common.enums import OrderSide, PositionSide  # noqa: E402
from zol_python.common.state import (  # noqa: E402
    Balance, BookOrder, EpochMetadata, InsuranceFund, InsuranceFundContribution, Item, ItemKind,
    Position, Price, Signer, Specs, Stats, Strategy, TradableProduct, Trader)
from zol_python.decimal import Decimal  # noqa: E402

REPEAT = 5
GOAL = 50

# The item token (kind, value) as eth_abi types. Amounts are read as uint256:
# a negative amount sets a byte above the low 128 bits.
BALANCE = "(address[],uint256[])"
TYPES = {
    "Trader": "(uint256,(uint256,uint256,address,bool))",
    "Strategy": f"(uint256,(bytes32,{BALANCE},{BALANCE},uint64,bool))",
    "Position": "(uint256,((uint8),uint256,uint256))",
    "BookOrder": "(uint256,((uint8),uint256,uint256,bytes21,bytes32,uint64,uint64))",
    "Price": "(uint256,(uint256,(uint256,uint256),uint256,uint256))",
    "InsuranceFund": f"(uint256,{BALANCE})",
    "Stats": "(uint256,(uint256,uint256))",
    "Signer": "(uint256,bytes32)",
    "Specs": "(uint256,string)",
    "InsuranceFundContribution": f"(uint256,({BALANCE},{BALANCE}))",
    "EpochMetadata": "(uint256,(uint256,(bytes32[],uint64[])))",
    # eth_abi has no empty tuple; (kind, ()) encodes as the kind word alone.
    "TradableProduct": "(uint256)",
}

SYMBOLS = ["ETHP", "BTCP", "SOLP", "ETHFH", "ETHFM", "BTCFH", "BTCFM", "DOGEP", "LINKP", "AVAXP"]

SPECIFICATION = ('(SingleNamePerpetual :name "ETHP" :underlying "ETH" :tick-size 0.1 '
                 ':max-order-notional 1000000 :max-taker-price-deviation 0.02 '
                 ':min-order-size 0.0001 :mark-price-ema-period 300 :funding-period 288000)')


def two_tokens(usdc, zol):
    return Balance.new_from_many({TokenSymbol.USDC: Decimal(usdc), TokenSymbol.ZOL: Decimal(zol)})


def items():
    """(name, record, kind) for every kind but Empty, in discriminant order."""
    strategy = Strategy("main")
    strategy.avail_collateral = two_tokens("250000.125", "1234.5")
    strategy.locked_collateral = two_tokens("100", "0.75")
    fund = InsuranceFund.new_from_many({TokenSymbol.USDC: Decimal("5000000.5"),
                                        TokenSymbol.ZOL: Decimal("42")})
    specs = Specs(SPECIFICATION)
    assert len(SPECIFICATION.encode()) == 200
    return [
        ("Trader", Trader("1500.25", "10", "0x" + "cd" * 20, True), ItemKind.Trader),
        ("Strategy (two-token balances)", strategy, ItemKind.Strategy),
        ("Position", Position(PositionSide.Long, "2.5", "1999.75"), ItemKind.Position),
        ("BookOrder", BookOrder(OrderSide.Ask, "1.5", "2000.25", "0x00" + "ab" * 20,
                                "0x01020304", 3, 9), ItemKind.BookOrder),
        ("Price", Price("2001.5", MarkPriceMetadata.Ema("-0.125"), 17, 123456),
         ItemKind.Price),
        ("InsuranceFund (two tokens)", fund, ItemKind.InsuranceFund),
        ("Stats", Stats("1234.5", "-0.25"), ItemKind.Stats),
        ("Signer", Signer("0x" + "5e" * 32), ItemKind.Signer),
        ("Specs (200-byte text)", specs, ItemKind.Specs),
        ("InsuranceFundContribution (two tokens)",
         InsuranceFundContribution(two_tokens("10.5", "3"), two_tokens("0", "1.25")),
         ItemKind.InsuranceFundContribution),
        ("EpochMetadata (10 ordinals)",
         EpochMetadata("98765.4321", {s: 1000 + i for i, s in enumerate(SYMBOLS)}),
         ItemKind.EpochMetadata),
        ("TradableProduct", TradableProduct(), ItemKind.TradableProduct),
    ]


def type_name(kind_name):
    return kind_name.split(" (")[0]


def best_pair_us(ours, ours_number, peer, peer_number):
    """Best time per call of each side, in microseconds, repeats interleaved.
    Each side is a call written as (function, arguments) and timed as that
    call alone, with no wrapper function around it."""
    timers = [timeit.Timer("f(*a)", globals={"f": f, "a": a}) for f, a in (ours, peer)]
    ours_times, peer_times = [], []
    for _ in range(REPEAT):
        ours_times.append(timers[0].timeit(number=ours_number) / ours_number)
        peer_times.append(timers[1].timeit(number=peer_number) / peer_number)
    return min(ours_times) * 1e6, min(peer_times) * 1e6


def row(direction, name, ours, peer):
    record("ABI leaves (from Python)", f"{direction} {name}", ours, "eth_abi", peer, "us")
    ratio = peer / ours
    flag = "" if ratio >= GOAL else f"   below {GOAL}x"
    print(f"{name:40s} {ours:8.3f} us   eth_abi {peer:8.2f} us   {ratio:7.1f}x faster{flag}")


def main():
    cases = items()
    assert len(cases) == len(TYPES)
    print("encoding: abi_encoded_value() vs eth_abi.encode of the same value tree")
    for name, obj, kind in cases:
        types = [TYPES[type_name(name)]]
        encoded = obj.abi_encoded_value()
        tree = list(eth_abi.decode(types, encoded))  # the value tree, as eth_abi takes it
        assert eth_abi.encode(types, tree) == encoded, name
        ours, peer = best_pair_us((obj.abi_encoded_value, ()), 50_000,
                                  (eth_abi.encode, (types, tree)), 1_000)
        row("encode", name, ours, peer)

    print("decoding: Item.abi_decode_value_into_item vs eth_abi.decode of the same bytes")
    for name, obj, kind in cases:
        types = [TYPES[type_name(name)]]
        encoded = obj.abi_encoded_value()
        assert Item.abi_decode_value_into_item(kind, encoded) == obj.as_item(), name
        ours, peer = best_pair_us((Item.abi_decode_value_into_item, (kind, encoded)), 50_000,
                                  (eth_abi.decode, (types, encoded)), 1_000)
        row("decode", name, ours, peer)


if __name__ == "__main__":
    main()

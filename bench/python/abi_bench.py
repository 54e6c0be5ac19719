"""Leaf encodings from Python next to eth_abi encoding and decoding the same
value trees, all measured in one run.

Each figure is the best of several timeit repeats, in microseconds per call,
with eth_abi's time divided by ours (how many times faster the module is).
"""
import timeit

import eth_abi

from bench_report import record

from zol_python.common.enums import OrderSide
from zol_python.common.state import BookOrder, EpochMetadata, Item, ItemKind, Specs, Stats

REPEAT = 5

STATS_TYPE = ["(uint256,(uint256,uint256))"]
BOOK_TYPE = ["(uint256,((uint8),uint256,uint256,bytes21,bytes32,uint64,uint64))"]
SPECS_TYPE = ["(uint256,string)"]
EPOCH_TYPE = ["(uint256,(uint256,(bytes32[],uint64[])))"]

SYMBOLS = ["ETHP", "BTCP", "SOLP", "ETHFH", "ETHFM", "BTCFH", "BTCFM", "DOGEP", "LINKP", "AVAXP"]


def best_us(fn, number):
    return min(timeit.repeat(fn, number=number, repeat=REPEAT)) / number * 1e6


def row(direction, name, ours, peer):
    record("ABI leaves (from Python)", f"{direction} {name}", ours, "eth_abi", peer, "us")
    print(f"{name:40s} {ours:8.3f} us   eth_abi {peer:8.2f} us   {peer / ours:7.1f}x faster")


def main():
    stats = Stats("1234.5", "-0.25")
    order = BookOrder(OrderSide.Ask, "1.5", "2000.25", "0x00" + "ab" * 20, "0x01020304", 3, 9)
    specs = Specs("(SingleNamePerpetual :name \"ETHP\" :underlying \"ETH\" :tick-size 0.1)")
    epoch = EpochMetadata("98765.4321", {s: 1000 + i for i, s in enumerate(SYMBOLS)})

    cases = [
        ("Stats", stats, ItemKind.Stats, STATS_TYPE, 7),
        ("BookOrder", order, ItemKind.BookOrder, BOOK_TYPE, 4),
        ("Specs", specs, ItemKind.Specs, SPECS_TYPE, 9),
        ("EpochMetadata (10 ordinals)", epoch, ItemKind.EpochMetadata, EPOCH_TYPE, 11),
    ]
    print("encoding: abi_encoded_value() vs eth_abi.encode of the same value tree")
    for name, obj, kind, types, _ in cases:
        encoded = obj.abi_encoded_value()
        tree = eth_abi.decode(types, encoded)  # the value tree, as eth_abi takes it
        assert eth_abi.encode(types, list(tree)) == encoded
        ours = best_us(obj.abi_encoded_value, 100_000)
        peer = best_us(lambda: eth_abi.encode(types, list(tree)), 2_000)
        row("encode", name, ours, peer)

    print("decoding: abi_decode_value_into_item vs eth_abi.decode of the same bytes")
    for name, obj, kind, types, _ in cases:
        encoded = obj.abi_encoded_value()
        assert Item.abi_decode_value_into_item(kind, encoded) == obj.as_item()
        ours = best_us(lambda: Item.abi_decode_value_into_item(kind, encoded), 100_000)
        peer = best_us(lambda: eth_abi.decode(types, encoded), 2_000)
        row("decode", name, ours, peer)


if __name__ == "__main__":
    main()

"""A follower restores the operator's state tree from a file of leaves.

The operator writes its tree out leaf by leaf into an SQLite file: one row
per leaf, the 32-byte key and the item's ABI encoding, and the root beside
them. A follower reads the rows back, turns each into an item (the first
byte of a key names the item's kind) and builds the whole tree at once with
`QuenteralSMT.from_leaves`. Given the expected root, the build refuses
leaves that hash to any other root, so one altered row is caught before
the follower uses the state. Here the expected root is the one in the
file; a follower that learns the root elsewhere (from the chain, say)
passes that one instead.

Run with: APP_CONFIG=examples/app_config CONTRACT_DEPLOYMENT=example \\
          python examples/follower_restore.py
"""
import sqlite3
import tempfile
import time
from collections import Counter
from collections.abc import Iterator
from contextlib import closing, contextmanager
from datetime import datetime, timezone
from pathlib import Path

from zol_python.common import ProductSymbol, TokenSymbol, ZolCommonError
from zol_python.common.accounting import MarkPriceMetadata
from zol_python.common.enums import PositionSide
from zol_python.common.requests import IndexPrice
from zol_python.common.specs import SpecsKind
from zol_python.common.state import (Balance, Item, ItemKind, Position, Price, QuenteralSMT,
                                     Strategy, Trader)
from zol_python.common.state.keys import PriceKey, SpecsKey, StrategyKey, TraderKey
from zol_python.decimal import Decimal
from zol_python.h256 import H256

TRADERS = 5000
NO_REFERRAL = "0x" + "00" * 20
FIELDS = (':tick-size 0.1 :max-order-notional 1000000 :max-taker-price-deviation 0.02 '
          ':min-order-size 0.0001')
SPECS = {SpecsKey(SpecsKind.SingleNamePerpetual, "ETHP"):
         f'(SingleNamePerpetual :underlying "ETH" {FIELDS})'}


def operator_tree() -> QuenteralSMT:
    """A genesis state, then traders with a strategy each, some of them
    holding an ETHP position, and the latest ETHP price."""
    at = datetime(2025, 3, 24, 12, tzinfo=timezone.utc)
    tree = QuenteralSMT.from_genesis(Balance(Decimal(250000), TokenSymbol.USDC), 0, SPECS, at)
    main = StrategyKey.generate_strategy_id_hash("main")
    leaves: list[tuple[H256, Item | None]] = []
    for n in range(1, TRADERS + 1):
        address = f"0x00{n:040x}"
        trader = Trader(f"{n % 977}.25", 0, NO_REFERRAL, n % 2 == 0)
        leaves.append((TraderKey(address).encode_key(), trader.as_item()))
        strategy = StrategyKey(address, main)
        leaves.append((strategy.encode_key(), Strategy("main").as_item()))
        if n % 4 == 0:
            position = Position(PositionSide.Long, f"0.{n % 89 + 1}", "2315.4")
            key = strategy.as_position_key(ProductSymbol("ETHP"))
            leaves.append((key.encode_key(), position.as_item()))
    # A price item is keyed by the hash of the index price it records.
    index = IndexPrice("ETHP", "2315.4478912", "0", ProductSymbol("ETHP").price_metadata(),
                       1742817600)
    price = Price(index.price, MarkPriceMetadata.Ema("0.5"), 1, 1742817600)
    leaves.append((PriceKey("ETHP", index.hash()).encode_key(), price.as_item()))
    tree.store_items(leaves)
    return tree


def write_out(tree: QuenteralSMT, path: Path) -> None:
    """The operator's side: every leaf as a row, and the root it makes."""
    with closing(sqlite3.connect(path)) as db, db:
        db.execute("CREATE TABLE leaves (key BLOB PRIMARY KEY, value BLOB NOT NULL)")
        db.execute("CREATE TABLE root (root BLOB NOT NULL)")
        db.executemany("INSERT INTO leaves VALUES (?, ?)",
                       ((key.as_bytes(), item.abi_encoded_value())
                        for key, item in tree.all_leaves()))
        db.execute("INSERT INTO root VALUES (?)", (tree.root().as_bytes(),))


def restore(path: Path) -> QuenteralSMT:
    """The follower's side: the rows back into items, the tree built from
    them, and refused unless it has the root the file names."""
    with closing(sqlite3.connect(path)) as db:
        root: bytes = db.execute("SELECT root FROM root").fetchone()[0]
        rows: list[tuple[bytes, bytes]] = db.execute("SELECT key, value FROM leaves").fetchall()
    leaves: list[tuple[H256, Item | None]] = [
        (H256.from_bytes(key), Item.abi_decode_value_into_item(ItemKind(key[0]), value))
        for key, value in rows]
    return QuenteralSMT.from_leaves(leaves, expected_root=H256.from_bytes(root))


@contextmanager
def timed(what: str) -> Iterator[None]:
    start = time.perf_counter()
    yield
    print(f"{what} in {(time.perf_counter() - start) * 1000:.1f} ms")


def main() -> None:
    tree = operator_tree()
    leaves = tree.all_leaves()
    kinds = Counter(str(item.item_kind()).removeprefix("ItemKind.") for _, item in leaves)
    print(f"operator tree: {len(leaves)} leaves, "
          + ", ".join(f"{n} {kind}" for kind, n in kinds.most_common()))
    print(f"operator root: {tree.root()}")

    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder, "state.sqlite")
        with timed("written to SQLite"):
            write_out(tree, path)
        print(f"file size: {path.stat().st_size} bytes")
        with timed("restored from SQLite"):
            restored = restore(path)
        print(f"restored root: {restored.root()}")
        assert restored.root() == tree.root()

        # Someone gives the first trader in the file a richer account.
        with closing(sqlite3.connect(path)) as db, db:
            trader_kind = bytes([ItemKind.discriminants["Trader"]])
            key = db.execute("SELECT key FROM leaves WHERE substr(key, 1, 1) = ? LIMIT 1",
                             (trader_kind,)).fetchone()[0]
            richer = Trader("1000000", 0, NO_REFERRAL, False).abi_encoded_value()
            db.execute("UPDATE leaves SET value = ? WHERE key = ?", (richer, key))
        try:
            restore(path)
        except ZolCommonError as refusal:
            print(f"tampered file refused: {refusal}")
        else:
            raise AssertionError("a tampered file was restored")


if __name__ == "__main__":
    main()

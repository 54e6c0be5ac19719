"""A walk through what the module computes today.

1. Amounts: a price and a size become recorded amounts (6 places, truncated
   toward zero), the form in which the exchange stores and hashes them.
2. Keys: a trader, one of its strategies and a position get their 32-byte
   verified-state keys, which are the tree words that address the state.
3. Tree words: where the paths of those keys part in the sparse Merkle tree
   (fork heights) and which node covers a key one level up (parent path).

Run with: make run
"""
import pickle

from zol_python.common import ProductSymbol
from zol_python.common.state.keys import StrategyKey, TraderKey
from zol_python.decimal import Decimal
from zol_python.h256 import H256

TRADER = "0x00" + "5a" * 20


def amounts():
    print("== amounts")
    price, size = Decimal("2315.4478912"), Decimal("0.1250000001")
    print(f"price {price} is recorded as {price.recorded_amount()}")
    print(f"size  {size} is recorded as {size.recorded_amount()}")
    notional = (price * size).recorded_amount()
    print(f"notional {notional} = {notional.to_usdc_grains()} USDC grains")
    restored = pickle.loads(pickle.dumps(notional))
    print(f"pickled and restored: {restored!r}")


def keys():
    print("\n== keys")
    strategy_hash = StrategyKey.generate_strategy_id_hash("main")
    trader = TraderKey(TRADER)
    strategy = StrategyKey(TRADER, strategy_hash)
    position = strategy.as_position_key(ProductSymbol("ETHP"))
    words = {}
    for name, key in [("trader", trader), ("strategy", strategy), ("position", position)]:
        words[name] = key.encode_key()
        print(f"{name:8s} {words[name]}")
        assert type(key).decode_key(words[name]) == key
    return words


def tree_words(words):
    print("\n== tree words")
    names = list(words)
    for i, a in enumerate(names):
        for b in names[i + 1:]:
            print(f"fork height {a} / {b}: {words[a].fork_height(words[b])}")
    position = words["position"]
    for height in (0, 7, 255):
        print(f"position parent_path({height:3d}) = {position.parent_path(height)}")
    print(f"zero word is_zero: {H256.zero().is_zero()}")


def main():
    amounts()
    tree_words(keys())


if __name__ == "__main__":
    main()

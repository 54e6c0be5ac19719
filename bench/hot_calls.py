"""The hot calls whose cost the performance guards follow: each is one line
of Python run in a loop over a list of items, with everything it needs built
beforehand.

`make bench-check` counts the instructions of each loop under callgrind
(scripts/count_instructions.py) and `make bench-ab` times it against another
build (scripts/bench_ab.py); both build the calls here, so both measure the
same work. A loop runs `for _ in items: <snippet>`; the snippet may use `_`.
Every pass over `items` leaves the state as it found it, so a loop can run
again (warm-up, rounds) and do the same work each time.

Each group of calls imports what it uses when it is built, so that an older
build lacking a class loses only that group (make bench-ab reports it).

Renaming a call or changing its snippet or items changes what it measures:
rewrite the baseline afterwards (make bench-baseline).
"""
import os
import pathlib
import random
from dataclasses import dataclass

ROOT = pathlib.Path(__file__).resolve().parents[1]

TREE_LEAVES = 10_000
PROOF_KEYS = 10
EPOCH_SYMBOLS = ["ETHP", "BTCP", "SOLP", "ETHFH", "ETHFM", "BTCFH", "BTCFM", "DOGEP", "LINKP",
                 "AVAXP"]
SIGNING_KEY = b"\x42" * 32


@dataclass(frozen=True)
class HotCall:
    name: str
    snippet: str
    env: dict        # the globals the snippet reads
    items: list      # one loop iteration per item

    def loop_source(self, body=None):
        return f"for _ in items:\n    {body or self.snippet}\n"


def use_example_deployment():
    """The EIP-712 domain comes from the operator context: the example
    deployment fixes it, whatever the caller's environment says."""
    os.environ["APP_CONFIG"] = str(ROOT / "examples" / "app_config")
    os.environ["CONTRACT_DEPLOYMENT"] = "example"


def trader_key(n):
    from zol_python.common.state.keys import TraderKey
    return TraderKey("0x00" + n.to_bytes(20, "big").hex())


def decimal_calls(repeat):
    from zol_python.decimal import Decimal
    env = {"Decimal": Decimal, "x": Decimal("2315.4478912"), "y": Decimal("0.125")}
    items = [None] * repeat
    return [HotCall("Decimal +", "x + y", env, items),
            HotCall("Decimal *", "x * y", env, items),
            HotCall("Decimal /", "x / y", env, items),
            HotCall("Decimal <", "x < y", env, items),
            HotCall("Decimal parse", 'Decimal("2315.4478912")', env, items)]


def key_calls(repeat):
    from zol_python.common import ProductSymbol
    from zol_python.common.state.keys import StrategyKey
    from zol_python.h256 import H256
    owner = "0x00" + "5a" * 20
    strategy = StrategyKey(owner, StrategyKey.generate_strategy_id_hash("main"))
    env = {"word": H256.from_bytes(bytes(range(32))),
           "position": strategy.as_position_key(ProductSymbol("ETHP"))}
    items = [None] * repeat
    return [HotCall("H256.get_bit", "word.get_bit(77)", env, items),
            HotCall("PositionKey.encode_key", "position.encode_key()", env, items)]


def tree_calls(writes, reads, proofs):
    """A tree of TREE_LEAVES traders, all holding `before`. Each write sets a
    key to `after` and the next one sets it back, so every write changes a
    leaf and a pass leaves the tree as it was."""
    from zol_python.common.state import QuenteralSMT, Trader
    before = Trader("1234.5", "0.25", "0x" + "ab" * 20, True)
    after = Trader("1234.75", "0.25", "0x" + "ab" * 20, False)
    tree = QuenteralSMT()
    keys = [trader_key(n) for n in range(TREE_LEAVES)]
    for key in keys:
        tree.store_trader(key, before)
    rng = random.Random(TREE_LEAVES)
    written = rng.sample(keys, writes // 2)
    env = {"tree": tree,
           "proof_words": [key.encode_key() for key in rng.sample(keys, PROOF_KEYS)]}
    return [
        HotCall("store_trader (10^4 leaves)", "tree.store_trader(*_)", env,
                [(key, value) for key in written for value in (after, before)]),
        HotCall("trader() (10^4 leaves)", "tree.trader(_)", env, rng.sample(keys, reads)),
        HotCall("merkle_proof (10 keys)", "tree.merkle_proof(proof_words)", env,
                [None] * proofs),
    ]


def intent_calls(hashes, recoveries):
    from coincurve import PrivateKey
    from Crypto.Hash import keccak
    from zol_python.common.enums import OrderSide, OrderType
    from zol_python.common.requests.intents import OrderIntent
    order = OrderIntent("ETHP", "main", OrderSide.Bid, OrderType.Limit, "0x" + "01" * 32,
                        "0.25", "2315.4478912", 0, None)
    digest = bytes.fromhex(order.hash_eip712()[2:])
    signature = PrivateKey(SIGNING_KEY).sign_recoverable(digest, hasher=None)
    order.signature = "0x" + (signature[:64] + bytes([27 + signature[64]])).hex()
    # A signature that recovers someone else would still measure a recovery,
    # but not the one callers make.
    public_key = PrivateKey(SIGNING_KEY).public_key.format(compressed=False)[1:]
    address = keccak.new(digest_bits=256, data=public_key).digest()[-20:]
    assert order.recover_signer() == ("0x" + digest.hex(), "0x00" + address.hex())
    env = {"order": order}
    return [HotCall("OrderIntent.hash_eip712", "order.hash_eip712()", env, [None] * hashes),
            HotCall("OrderIntent.recover_signer", "order.recover_signer()", env,
                    [None] * recoveries)]


def leaf_codec_calls(repeat):
    from zol_python.common.state import EpochMetadata, Item, ItemKind, Trader
    trader = Trader("1234.5", "0.25", "0x" + "ab" * 20, True).as_item()
    epoch = EpochMetadata("98765.4321",
                          {s: 1000 + i for i, s in enumerate(EPOCH_SYMBOLS)}).as_item()
    env = {"decode": Item.abi_decode_value_into_item,
           "trader": trader, "trader_kind": ItemKind.Trader,
           "trader_bytes": trader.abi_encoded_value(),
           "epoch": epoch, "epoch_kind": ItemKind.EpochMetadata,
           "epoch_bytes": epoch.abi_encoded_value()}
    assert Item.abi_decode_value_into_item(ItemKind.Trader, env["trader_bytes"]) == trader
    assert Item.abi_decode_value_into_item(ItemKind.EpochMetadata, env["epoch_bytes"]) == epoch
    items = [None] * repeat
    return [HotCall("Trader leaf encode", "trader.abi_encoded_value()", env, items),
            HotCall("Trader leaf decode", "decode(trader_kind, trader_bytes)", env, items),
            HotCall("EpochMetadata leaf encode", "epoch.abi_encoded_value()", env, items),
            HotCall("EpochMetadata leaf decode", "decode(epoch_kind, epoch_bytes)", env,
                    items)]


def call_groups(scale=1):
    """The builders of the calls, each making a group of calls, in a fixed
    order. `scale` multiplies the iterations: the counts are exact, so the
    instruction guard needs few, and timing needs more."""
    return [lambda: decimal_calls(1000 * scale),
            lambda: key_calls(1000 * scale),
            lambda: tree_calls(writes=200 * scale, reads=200 * scale, proofs=50 * scale),
            lambda: intent_calls(hashes=200 * scale, recoveries=20 * scale),
            lambda: leaf_codec_calls(500 * scale)]


def hot_calls(scale=1):
    """Every call, in a fixed order."""
    use_example_deployment()
    return [call for build in call_groups(scale) for call in build()]

"""QuenteralSMT.from_leaves and store_items: a tree built, or a batch
written, at once ends exactly where store_item_by_key of each pair in order
ends (root and leaves), checks every pair before anything changes, and
works in a child process made by fork."""
import multiprocessing
import random

import pytest

from test_state_tree import KINDS, address
from tree_model import model_root
from zol_python.common import ZolCommonError
from zol_python.common.state import Item, ItemKind, QuenteralSMT, Trader
from zol_python.common.state.keys import StatsKey, TraderKey
from zol_python.h256 import H256

KEY_COUNT = 60  # keys per kind drawn from; small enough that writes repeat keys
CHILD_WRITES = 40_000  # distinct keys: a build large enough to use both cores
EMPTY = Item.abi_decode_value_into_item(ItemKind.Empty, b"")


def random_writes(rng, count):
    """(H256 key, Item or None) pairs over a few kinds, with repeated keys,
    deletions and deletions of absent keys."""
    writes = []
    for _ in range(count):
        kind = rng.choice(["trader", "position", "stats", "signer", "epoch_metadata"])
        _, _, _, make_key, make_record, _ = KINDS[kind]
        key = make_key(rng.randrange(KEY_COUNT)).encode_key()
        roll = rng.random()
        item = None if roll < 0.2 else make_record(rng).as_item()
        writes.append((key, item))
    return writes


def one_by_one(writes, tree=None):
    tree = QuenteralSMT() if tree is None else tree
    for key, item in writes:
        tree.store_item_by_key(key, item)
    return tree


def leaves_of(tree):
    return {(key.as_bytes(), item.abi_encoded_value()) for key, item in tree.all_leaves()}


def model_of(tree):
    return {key.as_bytes(): item for key, item in tree.all_leaves()}


@pytest.mark.parametrize("seed", range(8))
def test_from_leaves_and_store_items_end_where_the_writes_one_by_one_end(operator_context, seed):
    rng = random.Random(seed)
    first, batch = random_writes(rng, rng.randrange(1, 300)), random_writes(rng, rng.randrange(300))
    expected = one_by_one(first)
    built = QuenteralSMT.from_leaves(first)
    assert built.root() == expected.root() and leaves_of(built) == leaves_of(expected)
    assert built.root().as_bytes() == model_root(model_of(built))  # and the independent model
    root = built.store_items(batch)
    one_by_one(batch, expected)
    assert root == built.root() == expected.root()
    assert leaves_of(built) == leaves_of(expected)
    # A tree rebuilt from its own leaves, with its root as the expected one.
    again = QuenteralSMT.from_leaves(built.all_leaves(), built.root())
    assert leaves_of(again) == leaves_of(built)


def test_edges():
    key = TraderKey(address(1)).encode_key()
    trader = Trader("1.5", 0, "0x" + "00" * 20, False).as_item()
    assert QuenteralSMT.from_leaves([]).root() == H256.zero()
    assert QuenteralSMT.from_leaves([(key, trader), (key, None)]).root() == H256.zero()
    tree = QuenteralSMT.from_leaves([(key, trader)])
    assert tree.store_items([]) == tree.root() == one_by_one([(key, trader)]).root()
    # None deletes and checks nothing; the empty item is checked against the
    # key's kind, here as in store_item_by_key.
    assert tree.store_items([(H256.from_bytes(b"\xff" + bytes(31)), None)]) == tree.root()
    with pytest.raises(ZolCommonError, match="^key and item discriminant mismatch$"):
        tree.store_items([(key, EMPTY)])
    assert tree.store_items([(key, None)]) == H256.zero()


def test_a_pair_that_fails_changes_nothing(operator_context):
    rng = random.Random(7)
    tree = one_by_one(random_writes(rng, 100))
    root, leaves = tree.root(), leaves_of(tree)
    trader = Trader("1", 0, "0x" + "00" * 20, False).as_item()
    misfit = (StatsKey(address(3)).encode_key(), trader)  # a Trader under a Stats key
    for batch in ([misfit], random_writes(rng, 50) + [misfit], [misfit] + random_writes(rng, 50)):
        with pytest.raises(ZolCommonError, match="^key and item discriminant mismatch$"):
            tree.store_items(batch)
        with pytest.raises(ZolCommonError, match="^key and item discriminant mismatch$"):
            QuenteralSMT.from_leaves(batch)
        assert tree.root() == root and leaves_of(tree) == leaves
    with pytest.raises(ZolCommonError) as raised:
        QuenteralSMT.from_leaves(tree.all_leaves()[1:], root)
    built = one_by_one(tree.all_leaves()[1:]).root()
    assert str(raised.value) == (f"root mismatch: expected 0x{root.as_bytes().hex()}, "
                                 f"built 0x{built.as_bytes().hex()}")


@pytest.mark.parametrize("call, argument", [
    (QuenteralSMT.from_leaves, "leaves"),
    (QuenteralSMT().store_items, "leaves"),
])
def test_argument_errors(call, argument):
    key = TraderKey(address(1)).encode_key()
    for bad in ("abc", [key], [(key,)], [(key, 1)], [(b"\x01" * 32, None)]):
        with pytest.raises(TypeError):
            call(bad)
    with pytest.raises(TypeError, match=f"'{argument}'"):
        call(5)


def trader_writes(rng, count):
    """`count` Trader leaves under distinct random keys."""
    return [(TraderKey("0x00" + rng.randbytes(20).hex()).encode_key(),
             Trader(str(rng.randrange(10**6)), 0, "0x" + "00" * 20, False).as_item())
            for _ in range(count)]


def use_every_path():
    """Each bulk path, on inputs large enough that the leaf hashes are shared
    out over the cores; returns the root and whether its proof verifies."""
    rng = random.Random(3)
    tree = QuenteralSMT.from_leaves(trader_writes(rng, CHILD_WRITES))
    tree.store_items(trader_writes(rng, CHILD_WRITES))
    leaves = tree.all_leaves()
    proof = tree.merkle_proof([key for key, _ in leaves]).as_bytes()
    return tree.root().as_bytes(), QuenteralSMT.verify_merkle_proof(tree.root(), proof, leaves)


def test_a_forked_child_can_use_every_bulk_path():
    expected = use_every_path()  # the parent uses them first
    with multiprocessing.get_context("fork").Pool(1) as pool:
        assert pool.apply(use_every_path) == expected
    assert expected[1]
    rng = random.Random(3)
    written = one_by_one(trader_writes(rng, CHILD_WRITES))
    one_by_one(trader_writes(rng, CHILD_WRITES), written)
    assert written.root().as_bytes() == expected[0]

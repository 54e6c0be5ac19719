"""Long tree calls (proofs, deep copies, bulk builds and batches) let other
Python threads run while they work, holding the tree's borrow: meanwhile a
call that conflicts with it on the same tree is refused with the borrow
error, other trees are used freely, and nothing the long call reads or
makes is disturbed."""
import copy
import random
import threading

import pytest

from zol_python.common.state import QuenteralSMT, Trader
from zol_python.common.state.keys import TraderKey

KEYS = [TraderKey("0x00" + f"{n:040x}") for n in range(1, 20001)]
WORDS = [key.encode_key() for key in KEYS]


def account(zol):
    return Trader(zol, 0, "0x" + "00" * 20, False)


@pytest.fixture(scope="module")
def tree():
    tree = QuenteralSMT()
    for key in KEYS:
        tree.store_trader(key, account(1))
    return tree


@pytest.fixture(scope="module")
def large_tree():
    """A deep copy shares the store and copies the leaf index alone: enough
    leaves that this takes a fraction of a millisecond, not microseconds."""
    item = account(1).as_item()
    keys = (TraderKey("0x00" + f"{n:040x}").encode_key() for n in range(1, 200_001))
    return QuenteralSMT.from_leaves([(key, item) for key in keys])


# Each long read, with the tree it reads (a fixture); both trees hold
# account(1) under KEYS[0].
LONG_READS = {
    "deepcopy": (lambda tree: copy.deepcopy(tree).root(), "large_tree"),
    "merkle_proof": (lambda tree: tree.merkle_proof(WORDS[:2000]).as_bytes(), "tree"),
}


@pytest.mark.parametrize("read, tree_name", LONG_READS.values(), ids=LONG_READS.keys())
def test_other_threads_run_while_a_long_read_works(request, read, tree_name):
    tree = request.getfixturevalue(tree_name)
    root, expected = tree.root(), read(tree)
    results, done = [], threading.Event()

    other, refused, written = QuenteralSMT(), [], 0

    # A read may end before the writer gets to try (a deep copy takes well
    # under a millisecond), so the reader goes on until a write has met one.
    def reader():
        while len(results) < 20 or (not refused and len(results) < 20_000):
            results.append(read(tree))
        done.set()

    thread = threading.Thread(target=reader)
    thread.start()
    while not done.is_set():
        try:
            tree.store_trader(KEYS[0], account(1))  # the value it holds: no change
        except RuntimeError as error:
            refused.append(str(error))
        other.store_trader(KEYS[written % len(KEYS)], account(written))
        written += 1
    thread.join()
    # Writes were attempted while the reads were running, and each was refused.
    assert refused and set(refused) == {"Already borrowed"}
    assert results == [expected] * len(results) and tree.root() == root
    assert len(other.all_traders()) == min(written, len(KEYS))


def test_other_threads_run_while_a_batch_writes(tree):
    root = tree.root()
    batch = [(word, account(1).as_item()) for word in WORDS[:5000]]  # what they hold
    done, refused, built = threading.Event(), [], []

    def writer():
        for _ in range(10):
            tree.store_items(batch)
            built.append(QuenteralSMT.from_leaves(batch).root())
        done.set()

    thread = threading.Thread(target=writer)
    thread.start()
    while not done.is_set():
        try:
            tree.root()
        except RuntimeError as error:
            refused.append(str(error))
    thread.join()
    assert refused and set(refused) == {"Already mutably borrowed"}
    assert tree.root() == root and len({word.as_bytes() for word in built}) == 1


def test_a_tree_and_its_copy_write_at_once():
    """A copy shares the store with its original until either changes it:
    batches written to both at once, on two threads (each batch releases the
    interpreter lock), end as they do on trees never copied. The first small
    batches change the shared store element by element; later ones make
    each tree take its own copy of what it still shares, while the other
    reads it."""
    leaves = [(word, account(1).as_item()) for word in WORDS]
    rng = random.Random(5)
    batches = [[[(rng.choice(WORDS), account(rng.randrange(2, 10**6)).as_item())
                 for _ in range(size)] for size in [40] * 30 + [3000] * 3] for _ in range(2)]

    def expected(side):
        tree = QuenteralSMT.from_leaves(leaves)
        for batch in batches[side]:
            tree.store_items(batch)
        return tree.root()

    original = QuenteralSMT.from_leaves(leaves)
    trees = [original, copy.deepcopy(original)]
    threads = [threading.Thread(target=lambda side=side: [trees[side].store_items(batch)
                                                          for batch in batches[side]])
               for side in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert [tree.root() for tree in trees] == [expected(0), expected(1)]

"""Diagnostic events reach logging only after the call that raised them has
let go of its objects, so a handler that gives up the interpreter lock
cannot expose a borrowed object to other threads."""
import logging
import threading
import time

import pytest

from zol_python.common import TokenSymbol
from zol_python.common.state import Balance, Item, ItemKind, QuenteralSMT, Stats, Strategy
from zol_python.common.state.keys import StrategyKey
from zol_python.decimal import Decimal

TRACE = 5


class Yielding(logging.Handler):
    """Counts records and gives up the interpreter lock on each one, as any
    handler that writes somewhere does."""

    def __init__(self):
        super().__init__(level=TRACE)
        self.count = 0

    def emit(self, record):
        self.count += 1
        time.sleep(0)


@pytest.fixture
def yielding_handler():
    logger = logging.getLogger("zol_python")
    handler, saved = Yielding(), logger.level
    logger.addHandler(handler)
    logger.setLevel(TRACE)
    try:
        yield handler
    finally:
        logger.removeHandler(handler)
        logger.setLevel(saved)


def strategy_with_collateral(n):
    # Encoding a balance converts its amounts, which raises trace events.
    strategy = Strategy("main")
    strategy.avail_collateral = Balance(Decimal(n) / Decimal(1000), TokenSymbol.USDC)
    return strategy


def test_readers_never_meet_a_writer_that_is_logging(operator_context, yielding_handler):
    tree = QuenteralSMT()
    key = StrategyKey("0x00" + "11" * 20, "0x01020304")
    tree.store_strategy(key, strategy_with_collateral(1))
    writes_done = threading.Event()
    conflicts = []

    def attempt(call):
        try:
            call()
        except RuntimeError as e:  # "Already borrowed" / "Already mutably borrowed"
            conflicts.append(str(e))

    def writer():
        try:
            for n in range(200):
                attempt(lambda: tree.store_strategy(key, strategy_with_collateral(n)))
        finally:
            writes_done.set()

    def reader():
        while not writes_done.is_set():
            attempt(tree.root)
            attempt(lambda: tree.strategy(key))

    threads = [threading.Thread(target=writer), threading.Thread(target=reader)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert yielding_handler.count >= 200  # the writes did log
    assert not conflicts, f"{len(conflicts)} borrow conflicts, the first: {conflicts[0]}"
    assert tree.strategy(key) == strategy_with_collateral(199)


class Recording(logging.Handler):
    """Keeps the messages it receives."""

    def __init__(self):
        super().__init__(level=TRACE)
        self.messages = []
        self.threads = set()

    def emit(self, record):
        self.messages.append(record.getMessage())
        self.threads.add(threading.get_ident())


def run_recorded(steps):
    """Runs steps(handler) in a fresh thread (which starts with no answer
    kept from earlier calls) with a Recording handler on the module's
    logger; the logger's and the root's levels are restored after."""
    logger, root, handler = logging.getLogger("zol_python"), logging.getLogger(), Recording()
    saved = (logger.level, root.level)
    logger.addHandler(handler)
    try:
        thread = threading.Thread(target=steps, args=(handler,))
        thread.start()
        thread.join()
    finally:
        logger.removeHandler(handler)
        logger.setLevel(saved[0])
        root.setLevel(saved[1])


STATS_TRACE = ["Converted to unscale: 15", "Converted to unscale: 2",
               "Unscaling 1500000 with scale 6", "Unscaling 2000000 with scale 6"]


def test_a_level_set_between_calls_holds_from_the_next_call():
    # A call checks the level once; every call after a change must see it,
    # whether the change is on the logger or on the root it inherits from.
    logger, root = logging.getLogger("zol_python"), logging.getLogger()
    steps = [  # (logger level, root level, messages of one encode and decode)
        (logging.DEBUG, logging.WARNING, []),
        (TRACE, logging.WARNING, STATS_TRACE),
        (logging.DEBUG, logging.WARNING, []),
        (logging.NOTSET, TRACE, STATS_TRACE),
        (logging.NOTSET, logging.INFO, []),
        (TRACE, logging.INFO, STATS_TRACE),
    ]
    seen = []

    def run_steps(handler):
        for level, root_level, _ in steps:
            logger.setLevel(level)
            root.setLevel(root_level)
            logger.isEnabledFor(TRACE)  # as any use of the logger does: its cache is warm
            for _ in range(2):
                handler.messages.clear()
                stats = Stats("1.5", "2")
                Item.abi_decode_value_into_item(ItemKind.Stats, stats.abi_encoded_value())
                seen.append(list(handler.messages))

    run_recorded(run_steps)
    assert seen == [expected for _, _, expected in steps for _ in range(2)]


def test_a_call_that_lets_other_threads_run_delivers_its_events_after_it():
    # A proof runs without the interpreter lock: the wanted levels are
    # settled before, from the logger itself (cold cache or not), and the
    # events are delivered once the lock is back.
    logger = logging.getLogger("zol_python")
    tree, key = QuenteralSMT(), StrategyKey("0x00" + "11" * 20, "0x01020304")
    tree.store_strategy(key, strategy_with_collateral(1))
    seen = []

    def run_steps(handler):
        for level in (TRACE, logging.DEBUG, TRACE):
            logger.setLevel(level)
            handler.messages.clear()
            tree.merkle_proof([key.encode_key()])
            seen.append(list(handler.messages))

    run_recorded(run_steps)
    traced = ["Converted to unscale: 1"]  # the strategy's leaf value, encoded
    assert seen == [traced, [], traced]


def events_alone_and_together(alone, together):
    """Runs alone() then together() at TRACE in a fresh thread; returns the
    messages of each and the threads together()'s messages came on, with the
    thread that called it."""
    logger = logging.getLogger("zol_python")
    seen = {}

    def run_steps(handler):
        logger.setLevel(TRACE)
        alone()
        seen["alone"] = list(handler.messages)
        handler.messages.clear()
        handler.threads.clear()
        together()
        seen.update(together=list(handler.messages), threads=set(handler.threads),
                    caller=threading.get_ident())

    run_recorded(run_steps)
    return seen["alone"], seen["together"], seen["threads"], seen["caller"]


def test_a_proof_shared_over_the_cores_delivers_its_keys_events_in_order_after_it():
    # A proof of many keys walks for siblings on a second core while the
    # calling thread reads and encodes the values; the encodings' trace
    # events still come after the call, on the calling thread, in key
    # order, as proofs of one key each give them.
    tree = QuenteralSMT()
    keys = [StrategyKey("0x00" + f"{n:040x}", "0x01020304") for n in range(1, 201)]
    for n, key in enumerate(keys, 1):
        tree.store_strategy(key, strategy_with_collateral(n))
    words = [key.encode_key() for key in keys]
    alone, together, threads, caller = events_alone_and_together(
        lambda: [tree.merkle_proof([word]) for word in words], lambda: tree.merkle_proof(words))
    assert len(alone) == len(words)
    assert together == alone
    assert threads == {caller}


@pytest.mark.parametrize("bulk, one_by_one", [
    (QuenteralSMT.from_leaves,
     lambda leaves: [QuenteralSMT.from_leaves([leaf]) for leaf in leaves]),
    (lambda leaves: QuenteralSMT().store_items(leaves),
     lambda leaves: [QuenteralSMT().store_item_by_key(*leaf) for leaf in leaves]),
], ids=["from_leaves", "store_items"])
def test_a_large_batch_delivers_every_values_events_in_order(bulk, one_by_one):
    # A large batch works out its values' words on two cores only when no
    # event is wanted; traced, it gives every encoding's events, in the order
    # of the leaves, as writing each leaf alone does.
    leaves = [(StrategyKey("0x00" + f"{n:040x}", "0x01020304").encode_key(),
               strategy_with_collateral(n).as_item()) for n in range(1, 5001)]
    alone, together, threads, caller = events_alone_and_together(
        lambda: one_by_one(leaves), lambda: bulk(leaves))
    assert len(alone) == len(leaves)
    assert together == alone
    assert threads == {caller}

"""Diagnostic events reach logging only after the call that raised them has
let go of its objects, so a handler that gives up the interpreter lock
cannot expose a borrowed object to other threads."""
import logging
import threading
import time

import pytest

from zol_python.common import TokenSymbol
from zol_python.common.state import Balance, QuenteralSMT, Strategy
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

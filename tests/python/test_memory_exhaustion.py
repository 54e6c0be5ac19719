"""Running out of memory inside a tree operation: the call raises
MemoryError, and the tree keeps its root and entries and stays usable once
memory is back.

Each test runs in a fresh interpreter whose address space is capped just
above its size with setrlimit, so that the tree's next large allocation (a
new block of its node store) fails. The sanitizer build reserves terabytes
of shadow memory and treats a failed allocation as fatal, so these tests do
not run under it."""
import json
import os
import subprocess
import sys
import textwrap

import pytest

pytestmark = [
    pytest.mark.skipif(not sys.platform.startswith("linux"), reason="setrlimit and /proc"),
    pytest.mark.skipif("asan" in os.environ.get("LD_PRELOAD", ""),
                       reason="the sanitizer runtime aborts on a failed allocation"),
]

PRELUDE = textwrap.dedent("""
    import copy, json, resource
    from zol_python.common.state import QuenteralSMT, Trader
    from zol_python.common.state.keys import TraderKey

    def address_space():
        with open("/proc/self/statm") as statm:
            return int(statm.read().split()[0]) * resource.getpagesize()

    SOFT, HARD = resource.getrlimit(resource.RLIMIT_AS)

    def cap(margin):
        resource.setrlimit(resource.RLIMIT_AS, (address_space() + margin, HARD))

    def uncap():
        resource.setrlimit(resource.RLIMIT_AS, (SOFT, HARD))

    # Everything the writes need is built before the cap.
    ITEM = Trader("1.5", 2, "0x" + "ab" * 20, True).as_item()
    WORDS = [TraderKey("0x00" + n.to_bytes(20, "big").hex()).encode_key() for n in range(100_000)]
""")


def run_capped(code):
    done = subprocess.run([sys.executable, "-c", PRELUDE + textwrap.dedent(code)],
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr[-4000:]
    return json.loads(done.stdout.strip().splitlines()[-1])


def test_a_write_that_runs_out_of_memory_leaves_the_tree_usable():
    out = run_capped("""
        tree = QuenteralSMT()
        for word in WORDS[:20_000]:
            root = tree.store_item_by_key(word, ITEM)
        written = 20_000
        failure = None
        cap(1 << 20)
        try:
            for word in WORDS[written:]:
                root = tree.store_item_by_key(word, ITEM)
                written += 1
        except MemoryError as e:
            failure = type(e).__name__
        finally:
            uncap()
        report = {"failure": failure, "unchanged": tree.root() == root,
                  "leaves": len(tree.all_leaves()) == written}
        # Memory is back: the same write succeeds, deleting it restores the
        # root, and the tree copies, reads and proves as before.
        tree.store_item_by_key(WORDS[written], ITEM)
        report["undone"] = tree.store_item_by_key(WORDS[written], None) == root
        twin = copy.deepcopy(tree)
        report["copied"] = twin.root() == root
        report["proved"] = len(tree.merkle_proof(WORDS[:3]).as_bytes()) > 0
        report["read"] = tree.trader(TraderKey("0x00" + (5).to_bytes(20, "big").hex())) is not None
        print(json.dumps(report))
    """)
    assert out == {"failure": "MemoryError", "unchanged": True, "leaves": True, "undone": True,
                   "copied": True, "proved": True, "read": True}


def test_a_deep_copy_that_runs_out_of_memory_leaves_the_tree_usable():
    out = run_capped("""
        tree = QuenteralSMT()
        for word in WORDS[:50_000]:
            root = tree.store_item_by_key(word, ITEM)
        failure = None
        cap(1 << 20)
        try:
            copy.deepcopy(tree)
        except MemoryError as e:
            failure = type(e).__name__
        finally:
            uncap()
        twin = copy.deepcopy(tree)
        print(json.dumps({"failure": failure, "unchanged": tree.root() == root,
                          "copied": twin.root() == root,
                          "writable": tree.store_item_by_key(WORDS[0], None) != root}))
    """)
    assert out == {"failure": "MemoryError", "unchanged": True, "copied": True, "writable": True}

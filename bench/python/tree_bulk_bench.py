"""A tree built at once and a batch written at once, from Python, each next
to the same work done one write at a time in the same run:

  from_leaves of N random Trader leaves   vs  N store_trader calls
  store_items of 10^4 random writes       vs  10^4 store_item_by_key calls
    into that tree
  merkle_proof of 1,000 keys              vs  1,000 one-key merkle_proof calls
  1,000 writes to a deep copy             vs  the same writes to a tree of
    (and the copy's own time beside the         the same leaves never copied
    tree's build)

Times are CPU time of the process (the machine is shared), the best of a
few repeats; work spread over both cores is also timed on the wall clock.
from_leaves is also set against its hash bound: a 64-byte Keccak-256 call
of the core (build/core-bench, make bench-core) per leaf value, leaf and
fork; on one core (the process held to one CPU) and on both.
Usage: tree_bulk_bench.py [--million]   (N = 10^5, or 10^6).
"""
import copy
import os
import random
import sys
import time

from bench_report import record
from keccak_bound import keccak_ns
from zol_python.common.state import QuenteralSMT, Trader
from zol_python.common.state.keys import TraderKey

REPEAT = 3
BATCH = 10_000
PROVEN = 1_000
COPY_WRITES = 1_000


def best_seconds(work, clock=time.process_time, repeat=REPEAT):
    """The best of `repeat` runs of work() and its result, timed on `clock`:
    process CPU time, or time.perf_counter for work spread over the cores,
    whose CPU time would add the cores up."""
    best = float("inf")
    for _ in range(repeat):
        start = clock()
        result = work()
        best = min(best, clock() - start)
    return best, result


def on_one_core(work):
    """work() with the process held to one CPU: its threads then share that
    core, so the wall clock gives what the work costs on one core."""
    cpus = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {min(cpus)})
    try:
        return work()
    finally:
        os.sched_setaffinity(0, cpus)


def trader(rng):
    return Trader(str(rng.randrange(10**9)), rng.randrange(9), "0x" + "00" * 20, False)


def main():
    size = 10**6 if "--million" in sys.argv else 10**5
    rng = random.Random(1)
    keys = [TraderKey("0x00" + rng.randbytes(20).hex()) for _ in range(size)]
    traders = [trader(rng) for _ in range(size)]
    leaves = [(key.encode_key(), account.as_item()) for key, account in zip(keys, traders)]

    def one_by_one():
        tree = QuenteralSMT()
        for key, account in zip(keys, traders):
            tree.store_trader(key, account)
        return tree

    bulk_s, built = best_seconds(lambda: QuenteralSMT.from_leaves(leaves))
    single_s, written = best_seconds(one_by_one)
    assert built.root() == written.root()
    print(f"from_leaves, {size} Trader leaves: {bulk_s:.3f} s; {size} store_trader calls: "
          f"{single_s:.3f} s; ratio {bulk_s / single_s:.3f}")
    record("tree", f"from_leaves, {size} Trader leaves", bulk_s, f"{size} store_trader calls",
           single_s, "s")
    keccak = keccak_ns()
    if keccak:
        # One 64-byte call per leaf value, leaf and fork; a Trader's 160-byte
        # value actually takes two permutations.
        calls = 3 * size - 1
        bound_s = calls * keccak * 1e-9
        bulk_wall_s, _ = best_seconds(lambda: QuenteralSMT.from_leaves(leaves), time.perf_counter)
        one_core_s = on_one_core(
            lambda: best_seconds(lambda: QuenteralSMT.from_leaves(leaves), time.perf_counter)[0])
        print(f"from_leaves against its hash bound ({calls} calls of {keccak:.0f} ns, "
              f"{bound_s:.3f} s): {one_core_s / bound_s:.2f}x on one core, "
              f"{bulk_wall_s / bound_s:.2f}x on two (wall); {bulk_s / bound_s:.2f}x in CPU time")
        record("tree", f"from_leaves, {size} Trader leaves (one core, wall)", one_core_s,
               f"hash bound: {calls} Keccak-256 calls", bound_s, "s")
        record("tree", f"from_leaves, {size} Trader leaves (both cores, wall)", bulk_wall_s,
               f"hash bound: {calls} Keccak-256 calls", bound_s, "s")

    batch = [(keys[rng.randrange(size)].encode_key(), trader(rng).as_item()) for _ in range(BATCH)]
    batch_s, _ = best_seconds(lambda: built.store_items(batch))
    batch_wall_s, _ = best_seconds(lambda: built.store_items(batch), time.perf_counter)

    def singles():
        for key, item in batch:
            written.store_item_by_key(key, item)

    singles_s, _ = best_seconds(singles)
    assert built.root() == written.root()
    print(f"store_items, {BATCH} writes into {size} leaves: {batch_s * 1e3:.1f} ms CPU "
          f"({batch_wall_s * 1e3:.1f} ms wall); {BATCH} store_item_by_key calls: "
          f"{singles_s * 1e3:.1f} ms; ratio {batch_s / singles_s:.3f} "
          f"({batch_wall_s / singles_s:.3f} wall)")
    record("tree", f"store_items, {BATCH} writes into {size} leaves", batch_s * 1e3,
           f"{BATCH} store_item_by_key calls", singles_s * 1e3, "ms")

    proven = [keys[rng.randrange(size)].encode_key() for _ in range(PROVEN)]
    proof_s, _ = best_seconds(lambda: built.merkle_proof(proven), time.perf_counter, 10)
    one_key_s, _ = best_seconds(lambda: [built.merkle_proof([key]) for key in proven],
                                time.perf_counter)
    print(f"merkle_proof of {PROVEN} keys at {size} leaves: {proof_s * 1e3:.2f} ms (wall); "
          f"{PROVEN} one-key proofs: {one_key_s * 1e3:.1f} ms")
    record("tree", f"merkle_proof of {PROVEN} keys, {size} leaves (wall)", proof_s * 1e3,
           f"{PROVEN} one-key merkle_proof calls", one_key_s * 1e3, "ms")

    copy_s = best_seconds(lambda: copy.deepcopy(built), time.perf_counter, 1)[0]
    writes = [(keys[rng.randrange(size)].encode_key(), trader(rng).as_item())
              for _ in range(COPY_WRITES)]

    def write_all(tree):
        for key, item in writes:
            tree.store_item_by_key(key, item)

    # The copy shares its store with `built` until either changes it; the
    # peer is `written`, a tree of the same leaves that was never copied.
    copied = copy.deepcopy(built)
    to_copy_s = best_seconds(lambda: write_all(copied), time.perf_counter, 1)[0]
    uncopied_s = best_seconds(lambda: write_all(written), time.perf_counter, 1)[0]
    to_original_s = best_seconds(lambda: write_all(built), time.perf_counter, 1)[0]
    assert copied.root() == written.root() == built.root()
    print(f"deepcopy of {size} leaves: {copy_s * 1e3:.0f} ms (wall; from_leaves took "
          f"{bulk_s * 1e3:.0f} ms CPU); {COPY_WRITES} writes to the copy {to_copy_s * 1e3:.1f} ms, "
          f"to the original {to_original_s * 1e3:.1f} ms, to a tree never copied "
          f"{uncopied_s * 1e3:.1f} ms")
    record("tree", f"{COPY_WRITES} writes to a deep copy, {size} leaves", to_copy_s * 1e3,
           "the same writes to a tree never copied", uncopied_s * 1e3, "ms")


if __name__ == "__main__":
    main()

"""State tree writes, reads, listings and proofs from Python, all in one run.

A write is set next to its hash bound: the Keccak-256 permutations it needs
(one per fork merged on the key's path, one for the leaf word, and those of
the item's leaf value) times the time of one 64-byte Keccak call of the core,
measured by the core benchmark program in the same run. Times are CPU time
(the machine is shared), the best of several repeats. The rest of a write
is split into the Python call with its argument conversion, the item's ABI
encoding, and what remains (the node store).

The forks on a key's path are counted from the key's own proof: every P
instruction of a one-key program is one merge on that path.

Usage: state_bench.py [--million]   (10^6 leaves only with --million)
The Keccak figure needs build/core-bench/zol_core_bench (make bench-core).
"""
import random
import sys
import time
import timeit

from bench_report import record
from keccak_bound import CORE_BENCH, keccak_ns
from zol_python.common.state import QuenteralSMT, Trader
from zol_python.common.state.keys import TraderKey

REPEAT = 5
WRITES = 20_000
READS = 20_000


def trader_key(n):
    return TraderKey("0x00" + n.to_bytes(20, "big").hex())


TRADERS = (Trader("1234.5", "0.25", "0x" + "ab" * 20, True),
           Trader("1234.75", "0.25", "0x" + "ab" * 20, False))


def best_ns(stmt, env, number):
    """CPU time of the process per call: on a shared machine, time spent
    descheduled would otherwise swamp both the write and its bound."""
    times = timeit.repeat(stmt, globals=env, number=1, repeat=REPEAT, timer=time.process_time)
    return min(times) / number * 1e9


def merges_on_path(tree, key):
    """The P instructions of a one-key proof: the forks merged on its path."""
    program, pc, merges = tree.merkle_proof([key.encode_key()]).as_bytes(), 0, 0
    while pc < len(program):
        op = program[pc]
        if op == 0x4C:
            pc += 1
        elif op == 0x50:
            merges, pc = merges + 1, pc + 34
        else:
            pc += 2
    return merges


def value_permutations(trader):
    """Keccak permutations of the leaf value: the encoding in 136-byte blocks."""
    return len(trader.abi_encoded_value()) // 136 + 1


def build(n):
    tree = QuenteralSMT()
    keys = [trader_key(i) for i in range(n)]
    start = time.perf_counter()
    for k in keys:
        tree.store_trader(k, TRADERS[0])
    return tree, keys, time.perf_counter() - start


def main():
    sizes = [10**4, 10**5] + ([10**6] if "--million" in sys.argv else [])
    keccak = keccak_ns()
    if keccak is None:
        print(f"no core benchmark program at {CORE_BENCH}: run make bench-core for the bound")
    else:
        print(f"one 64-byte Keccak-256 call of the core: {keccak:.1f} ns")
    trader = TRADERS[0]
    empty = QuenteralSMT()
    probe_key = trader_key(1)
    env = {"empty": empty, "k": probe_key, "t": trader}
    # A write's call with its conversions and result, but no tree work:
    # deleting from an empty tree converts the key, encodes it, returns a root.
    call_ns = best_ns("for _ in range(20000): empty.store_trader(k, None)", env, 20000)
    # The encoding as abi_encoded_value gives it, less a trivial call: an
    # upper estimate (it also makes the bytes object).
    encode_ns = best_ns("for _ in range(20000): t.abi_encoded_value()", env, 20000) - best_ns(
        "for _ in range(20000): t.is_void()", env, 20000)
    perms_value = value_permutations(trader)

    print(f"\nstore_trader into a tree of N leaves (overwrites of random existing keys)")
    header = (f"{'N':>9} {'build s':>8} {'write ns':>9} {'merges':>7} {'perms':>6} "
              f"{'bound ns':>9} {'ratio':>6} {'read ns':>8}")
    print(header)
    rows = []
    trees = {}
    for n in sizes:
        tree, keys, build_s = build(n)
        rng = random.Random(n)
        sample = [keys[rng.randrange(n)] for _ in range(WRITES)]
        merges = sum(merges_on_path(tree, k) for k in sample[:500]) / 500
        perms = merges + 1 + perms_value
        env = {"tree": tree, "sample": sample, "a": TRADERS[0], "b": TRADERS[1]}
        # Alternating values: every write changes the leaf and the root.
        write = best_ns("for i, k in enumerate(sample): tree.store_trader(k, b if i & 1 else a)",
                        env, WRITES)
        read = best_ns("for k in sample[:%d]: tree.trader(k)" % READS, env, READS)
        bound = perms * keccak if keccak else float("nan")
        print(f"{n:>9,} {build_s:>8.2f} {write:>9.0f} {merges:>7.2f} {perms:>6.2f} "
              f"{bound:>9.0f} {write / bound:>6.2f} {read:>8.0f}")
        rows.append((n, write, bound))
        if keccak:
            record("State tree (from Python)", f"store_trader, {n:,} leaves", write,
                   f"hash bound: {perms:.1f} Keccak-256 permutations", bound, "ns")
        trees[n] = (tree, keys)

    print("\nwhere a write's time goes beyond its hashes (ns per write)")
    print(f"  call, key conversion, key encoding, root result: {call_ns:6.0f}")
    print(f"  ABI encoding of the item (before its hash):      {encode_ns:6.0f}")
    for n, write, bound in rows:
        if bound == bound:  # not NaN
            store = write - bound - call_ns - encode_ns
            print(f"  N={n:>9,}: hashes {bound:6.0f}, the rest {store:6.0f} (record copy, "
                  f"node store walk, inserts and removals)")

    tree, keys = trees[10**5]
    env = {"tree": tree}
    listing = min(timeit.repeat("tree.all_traders()", globals=env, number=1, repeat=3,
                                timer=time.process_time))
    print(f"\nall_traders over 10^5 leaves: {listing * 1e3:.1f} ms "
          f"({listing / 10**5 * 1e9:.0f} ns per entry)")

    print("\nmerkle_proof against trees of N leaves")
    for n, (tree, keys) in trees.items():
        if n < 10**5:
            continue
        rng = random.Random(7)
        for count in (1, 10, 1000):
            words = [keys[rng.randrange(n)].encode_key() for _ in range(count)]
            env = {"tree": tree, "words": words}
            number = max(1, 2000 // count)
            t = best_ns(f"for _ in range({number}): tree.merkle_proof(words)", env, number)
            size = len(tree.merkle_proof(words).as_bytes())
            print(f"  N={n:>9,} {count:>5} keys: {t / 1e3:9.1f} us per proof, "
                  f"{t / count / 1e3:6.2f} us per key, {size:>7} bytes")


if __name__ == "__main__":
    main()

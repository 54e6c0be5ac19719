"""Cost of a trivial bound method next to comparable built-ins, and of a
disabled diagnostic event, all measured in one run.

Each figure is the best of several timeit repeats, in nanoseconds per call,
with its ratio to the built-in peer measured alongside it.
"""
import logging
import timeit

from bench_report import record
from zol_python.h256 import H256

try:
    import _zol_toolkit_probe as probe
except ImportError:  # installed only by the test build (make module)
    probe = None

NUMBER = 200_000
REPEAT = 7


def best_ns(stmt, setup_globals, number=NUMBER):
    times = timeit.repeat(stmt, globals=setup_globals, number=number, repeat=REPEAT)
    return min(times) / number * 1e9


def row(name, ns, peer_name, peer_ns):
    record("Call overhead (from Python)", name, ns, peer_name, peer_ns, "ns")
    print(f"{name:34s} {ns:7.1f} ns   {peer_name:26s} {peer_ns:7.1f} ns   ratio {ns / peer_ns:5.2f}")


def main():
    word = H256.zero()
    raw = bytes(32)
    number = 12345
    env = {"word": word, "raw": raw, "number": number, "probe": probe}

    bytes_len = best_ns("raw.__len__()", env)
    bit_length = best_ns("number.bit_length()", env)
    print("trivial calls from Python")
    row("H256.is_zero()", best_ns("word.is_zero()", env), "bytes.__len__()", bytes_len)
    row("H256.get_bit(7)", best_ns("word.get_bit(7)", env), "int.bit_length()", bit_length)
    row("H256.parent_path(7) (new object)", best_ns("word.parent_path(7)", env),
        "int.bit_length()", bit_length)

    if probe is None:
        print("toolkit test module not installed: skipping the record and log event figures")
        return
    print("a record argument: borrowed (const T&) against copied (T), by its size")
    for entries in (1, 1_000, 100_000):
        ledger = probe.Ledger()
        for i in range(entries):
            ledger.credit(str(i), i)
        sized = {"probe": probe, "ledger": ledger}
        copies = max(10, NUMBER // entries)  # a copy costs time in proportion to the size
        row(f"borrowed, {entries:>7,} entries", best_ns("probe.size_of(ledger)", sized),
            "copied, same record", best_ns("probe.copied_size(ledger)", sized, copies))

    # The test module forwards its events to a logger named after itself.
    logging.getLogger(probe.__name__).setLevel(logging.INFO)
    plain_call = best_ns("probe.join('a')", env)
    disabled_event = best_ns("probe.emit_debug('a')", env)
    print("diagnostic event with the test module's logger at INFO (debug disabled)")
    row("call with one disabled event", disabled_event, "same-shape call, no event", plain_call)
    print(f"{'':34s} cost of the disabled event itself: {disabled_event - plain_call:5.1f} ns")


if __name__ == "__main__":
    main()

"""Where the Python benchmarks record their comparisons for the benchmark table.

Every bench keeps printing its own lines; each row that compares us with a
peer measured in the same run also goes through record(), which appends it as
one JSON line to the file named by ZOL_BENCH_RESULTS. Without that variable
nothing is written, so a bench run by hand only prints. make bench-python
sets it and scripts/bench_table.py turns the file into docs/BENCHMARKS.md.
"""
import json
import os
import platform
import sys

RESULTS_VARIABLE = "ZOL_BENCH_RESULTS"
UNITS = ("ns", "us", "ms", "s")


def record(area, what, ours, peer, peer_time, unit):
    """One comparison: `what` took `ours` and the peer named `peer` took
    `peer_time`, both per call in `unit`. Rows keep the order they are
    recorded in, and areas the order they first appear in."""
    if unit not in UNITS:
        raise ValueError(f"unit must be one of {UNITS}, not {unit!r}")
    path = os.environ.get(RESULTS_VARIABLE)
    if not path:
        return
    row = {"bench": os.path.basename(sys.argv[0]), "area": area, "what": what,
           "ours": ours, "peer": peer, "peer_time": peer_time, "unit": unit,
           "python": platform.python_version()}
    with open(path, "a", encoding="utf-8") as f:
        f.write(json.dumps(row) + "\n")

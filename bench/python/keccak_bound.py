"""The unit of a hash bound: the CPU time of one 64-byte Keccak-256 call of
the core, read from the core benchmark program (make bench-core) in the same
run, so that a bound and what it bounds share the machine's state."""
import json
import os
import subprocess

CORE_BENCH = os.environ.get(
    "ZOL_CORE_BENCH",
    os.path.join(os.path.dirname(__file__), "..", "..", "build", "core-bench", "zol_core_bench"))


def keccak_ns():
    """Median CPU time of one 64-byte Keccak-256 call of the core, in ns, or None."""
    if not os.path.exists(CORE_BENCH):
        return None
    out = subprocess.run(
        [CORE_BENCH, "--benchmark_filter=^Keccak/one_shot/64$", "--benchmark_format=json",
         "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
        capture_output=True, text=True, check=True).stdout
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            return b["cpu_time"] if b["time_unit"] == "ns" else None
    return None

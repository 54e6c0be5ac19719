"""Instruction counts of the hot calls (bench/hot_calls.py) against a
committed baseline: fails when any call grew by more than TOLERANCE.

Timings on a shared machine move by tens of percent from run to run; the
instructions a call executes do not. Each call runs in a loop under callgrind
(scripts/count_instructions.py), and its count per iteration is the loop's
count less that of an empty loop over the same items, divided by their
number. Three things keep two runs to the same counts, whatever the
environment and paths around them:
- PYTHONHASHSEED=0: string hashes, hence dict probes, repeat;
- the cyclic collector is off while counting;
- PYTHONMALLOC=malloc: the interpreter's own small-object allocator pays
  extra whenever a free empties a pool, and whether the loop's objects land
  in an otherwise empty pool depends on everything allocated before (a
  longer environment was enough to move a key's encode_key by 2.5 %);
  malloc's per-thread cache serves a loop's steady allocations at a constant
  cost. Calls that allocate large blocks (merkle_proof) still move by a few
  tenths of a percent with the heap's layout.

Usage: bench_check.py [--baseline FILE] [--write-baseline]
  make bench-check      compare, print the table, exit 1 on a regression
  make bench-baseline   measure and rewrite the baseline
"""
import argparse
import json
import os
import pathlib
import platform
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
DEFAULT_BASELINE = ROOT / "bench" / "callgrind_baseline.json"
PROGRAM = ROOT / "scripts" / "count_instructions.py"
TOLERANCE = 0.03  # growth beyond this fraction of the baseline fails
VALGRIND = ["valgrind", "--quiet", "--tool=callgrind", "--collect-atstart=no",
            "--toggle-collect=builtin_exec", "--dump-after=builtin_exec"]


def interpreter():
    """What the counts depend on besides our own code."""
    return f"{platform.python_implementation()} {platform.python_version()} {platform.machine()}"


# --- counting ---------------------------------------------------------------------

def dump_totals(directory, stem):
    """The instruction totals of the numbered dumps, in the order written."""
    dumps = sorted(directory.glob(stem + ".*"), key=lambda p: int(p.suffix[1:]))
    totals = []
    for dump in dumps:
        for line in dump.read_text().splitlines():
            if line.startswith("totals:"):
                totals.append(int(line.split()[1]))
                break
        else:
            raise RuntimeError(f"{dump}: no totals line")
    return totals


def per_call_counts(calls, totals):
    """Instructions per iteration of each call from the last 2 x len(calls)
    totals, which are (empty loop, call loop) pairs in the calls' order."""
    if len(totals) < 2 * len(calls):
        raise RuntimeError(f"{len(totals)} callgrind dumps for {len(calls)} calls: "
                           f"expected at least {2 * len(calls)}")
    regions = totals[len(totals) - 2 * len(calls):]
    counts = {}
    for i, call in enumerate(calls):
        empty, full = regions[2 * i], regions[2 * i + 1]
        if full <= empty:
            raise RuntimeError(f"{call['name']}: its loop counted {full} instructions, the "
                               f"empty loop {empty}: the dumps are not the measured regions")
        counts[call["name"]] = round((full - empty) / call["iterations"], 1)
    return counts


def measure():
    if shutil.which(VALGRIND[0]) is None:
        raise SystemExit("valgrind is not installed: run scripts/install_deps.sh")
    with tempfile.TemporaryDirectory(prefix="bench_check_") as tmp:
        directory = pathlib.Path(tmp)
        calls_file = directory / "calls.json"
        env = dict(os.environ, PYTHONHASHSEED="0", PYTHONMALLOC="malloc")
        subprocess.run([*VALGRIND, f"--callgrind-out-file={directory / 'callgrind.out'}",
                        sys.executable, str(PROGRAM), str(calls_file)], env=env, check=True)
        measured = json.loads(calls_file.read_text())
        print(f"counted {measured['module']}")
        return per_call_counts(measured["calls"], dump_totals(directory, "callgrind.out"))


# --- comparing --------------------------------------------------------------------

def compare(baseline, now, tolerance=TOLERANCE):
    """Rows (call, baseline, now, change) in the order of `now`, then the
    calls the baseline has and this run lacks, and the failures: growth
    beyond `tolerance`, a call missing from either side."""
    rows, failures = [], []
    for name, count in now.items():
        before = baseline.get(name)
        if before is None:
            rows.append((name, None, count, None))
            failures.append(f"{name}: not in the baseline")
            continue
        # The difference first: count / before - 1 makes +3 % exactly
        # a hair more than 0.03.
        change = (count - before) / before
        rows.append((name, before, count, change))
        if change > tolerance:
            failures.append(f"{name}: {change:+.1%} instructions per call")
    for name, before in baseline.items():
        if name not in now:
            rows.append((name, before, None, None))
            failures.append(f"{name}: in the baseline but no longer measured")
    return rows, failures


def format_table(rows):
    def number(value):
        return "-" if value is None else f"{value:,.1f}"

    width = max([len("call")] + [len(row[0]) for row in rows])
    lines = [f"{'call':<{width}}  {'baseline':>12}  {'now':>12}  {'change':>8}"]
    for name, before, count, change in rows:
        shown = "-" if change is None else f"{change:+.2%}"
        lines.append(f"{name:<{width}}  {number(before):>12}  {number(count):>12}  {shown:>8}")
    return "\n".join(lines)


def read_baseline(path):
    data = json.loads(path.read_text())
    return data["interpreter"], data["instructions_per_call"]


def write_baseline(path, counts):
    data = {"interpreter": interpreter(), "instructions_per_call": counts}
    path.write_text(json.dumps(data, indent=2) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--baseline", type=pathlib.Path, default=DEFAULT_BASELINE)
    parser.add_argument("--write-baseline", action="store_true")
    args = parser.parse_args()

    counts = measure()
    if args.write_baseline:
        write_baseline(args.baseline, counts)
        print(format_table([(name, None, count, None) for name, count in counts.items()]))
        print(f"wrote {args.baseline}")
        return 0

    recorded_on, baseline = read_baseline(args.baseline)
    rows, failures = compare(baseline, counts)
    print(format_table(rows))
    if recorded_on != interpreter():
        failures.append(f"the baseline was counted on {recorded_on}, this run on "
                        f"{interpreter()}: rewrite it (make bench-baseline)")
    if failures:
        print("\nbench-check failed:", *failures, sep="\n  ")
        return 1
    print(f"\nno call grew by more than {TOLERANCE:.0%}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

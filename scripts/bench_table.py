#!/usr/bin/env python3
"""Writes docs/BENCHMARKS.md from the results of one benchmark run.

Inputs, both written by make bench:
- the core program's Google Benchmark JSON (--benchmark_out). A benchmark
  named Peer/<peer>/<name> is the peer of the benchmark <name> of the same
  run; a tree update or a proof check carries its peer, the hash bound, in
  its counters update_ns or verify_ns and bound_ns (with keccak_calls, the
  calls the bound counts);
- the JSON lines the Python benches record through bench/python/bench_report.py,
  one comparison a line.

Each area gets one table: what was measured, our time, the peer, the peer's
time, and the peer's time over ours. Areas and rows keep the order the
benches run them in. Core benchmarks without a peer are only named.

Usage: bench_table.py --core CORE.json --python PYTHON.jsonl
                      [--core-build build/core-bench] [--out docs/BENCHMARKS.md]
"""
import argparse
import datetime
import json
import os
import platform
import re
import subprocess
import sys

PEER_PREFIX = "Peer/"
TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}

# The first part of a core benchmark's name is its area.
CORE_AREAS = {
    "Decimal": "Decimal (C++ core)",
    "Keccak": "Keccak-256 and the state tree (C++ core)",
    "Tree": "Keccak-256 and the state tree (C++ core)",
    "Leaf": "ABI leaves (C++ core)",
    "Specs": "Specification language (C++ core)",
}

# Footnotes for areas whose peer is a bound rather than another library.
AREA_NOTES = {
    "Keccak-256 and the state tree (C++ core)":
        "A tree update's peer is its hash bound: the Keccak-256 calls the update "
        "makes, timed alone in the same benchmark; no update can beat it.",
    "ABI leaves (C++ core)":
        "The peer of a leaf value (ABI encoding, then Keccak-256) is Keccak-256 of "
        "the same bytes alone: the ratio shows what the encoding adds.",
    "State tree (from Python)":
        "A write's peer is its hash bound: the Keccak-256 permutations it needs "
        "times one 64-byte call of the core, measured in the same run.",
}


def format_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def format_ratio(ours_ns, peer_ns):
    """Peer time over ours, read as "faster"; below 1 as ours over the peer's, "slower"."""
    ratio = peer_ns / ours_ns
    word = "faster"
    if ratio < 1:
        ratio, word = 1 / ratio, "slower"
    return f"{ratio:.0f}x {word}" if ratio >= 10 else f"{ratio:.2f}x {word}"


def core_rows(path):
    """(area, what, ours ns, peer, peer ns) rows of the core run, in its
    order, and the names of the benchmarks without a peer."""
    with open(path, encoding="utf-8") as f:
        report = json.load(f)
    runs = {}
    for b in report["benchmarks"]:
        if b.get("error_occurred"):
            continue
        name = b.get("run_name", b["name"])
        # With repetitions, the median stands for the benchmark.
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                runs[name] = b
        else:
            runs.setdefault(name, b)

    def cpu_ns(b):
        return b["cpu_time"] * TO_NS[b["time_unit"]]

    peers = {}
    for name, b in runs.items():
        if name.startswith(PEER_PREFIX):
            parts = name.split("/", 2)
            if len(parts) == 3:
                peers[parts[2]] = (parts[1], cpu_ns(b))

    rows, alone = [], []
    for name, b in runs.items():
        if name.startswith(PEER_PREFIX):
            continue
        area_key, _, rest = name.partition("/")
        area = CORE_AREAS.get(area_key, f"{area_key} (C++ core)")
        what = rest or name
        if b.get("label"):
            what += f" ({b['label']})"
        if name in peers:
            peer, peer_ns = peers[name]
            rows.append((area, what, cpu_ns(b), peer, peer_ns))
        elif "bound_ns" in b and (ours := b.get("update_ns", b.get("verify_ns"))) is not None:
            peer = f"hash bound: {b['keccak_calls']:.1f} Keccak-256 calls"
            rows.append((area, what, ours, peer, b["bound_ns"]))
        else:
            alone.append(name)
    return rows, alone


def python_rows(path):
    rows, versions = [], set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.strip():
                continue
            r = json.loads(line)
            scale = TO_NS[r["unit"]]
            rows.append((r["area"], r["what"], r["ours"] * scale, r["peer"],
                         r["peer_time"] * scale))
            if r.get("python"):
                versions.add(r["python"])
    return rows, versions


def cpu_model():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def compiler(build_dir):
    """First line of --version of the C++ compiler the core benchmarks were
    built with, and the CMake build type."""
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as f:
            cache = f.read()
        path = re.search(r"^CMAKE_CXX_COMPILER:\w+=(.+)$", cache, re.M)
        build_type = re.search(r"^CMAKE_BUILD_TYPE:\w+=(.*)$", cache, re.M)
        version = subprocess.run([path.group(1), "--version"], capture_output=True, text=True,
                                 check=True).stdout.splitlines()[0].strip()
        return f"{version}, CMake build type {build_type.group(1) if build_type else 'unset'}"
    except (OSError, AttributeError, IndexError, subprocess.CalledProcessError):
        return "unknown"


def markdown_cell(text):
    # Benches pad their names for their own printout; a cell needs none of it.
    return " ".join(str(text).split()).replace("|", "\\|")


def render(rows, alone, versions, build_dir):
    nproc = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()
    python = ", ".join(sorted(versions)) or platform.python_version()
    lines = [
        "# Benchmarks",
        "",
        "Written by `make bench` (scripts/bench_table.py) from one run of the core "
        "benchmarks (`bench/core`, Google Benchmark) and the Python benchmarks "
        "(`bench/python`).",
        "",
        f"- machine: {nproc} CPUs (`nproc`), {cpu_model()}",
        f"- compiler: {compiler(build_dir)}",
        f"- Python: {python}",
        f"- date: {datetime.datetime.now(datetime.timezone.utc).date().isoformat()}",
    ]
    lines += [
        "",
        "The figures that count are the ratios: each is a peer's time over ours, "
        "the peer measured in the same run on the same machine, which is shared "
        "and loaded, so the times alone say little. Core times are CPU time per "
        "iteration; Python times are the best of several repeats, per call.",
    ]
    areas = []
    for row in rows:
        if row[0] not in areas:
            areas.append(row[0])
    for area in areas:
        lines += ["", f"## {area}", "", "| what | ours | peer | peer's time | ratio |",
                  "| --- | ---: | --- | ---: | ---: |"]
        for _, what, ours, peer, peer_ns in (r for r in rows if r[0] == area):
            lines.append(f"| {markdown_cell(what)} | {format_time(ours)} | "
                         f"{markdown_cell(peer)} | {format_time(peer_ns)} | "
                         f"{format_ratio(ours, peer_ns)} |")
        if area in AREA_NOTES:
            lines += ["", AREA_NOTES[area]]
    if alone:
        lines += ["", "## Without a peer", "",
                  "These core benchmarks have no peer in the run, so they are not in the "
                  "tables; `make bench-core` prints their times:",
                  "", ", ".join(f"`{name}`" for name in alone)]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--core", required=True, help="Google Benchmark JSON of the core run")
    parser.add_argument("--python", required=True, help="JSON lines of the Python benches")
    parser.add_argument("--core-build", default="build/core-bench",
                        help="build directory of the core benchmarks (for the compiler)")
    parser.add_argument("--out", default="docs/BENCHMARKS.md")
    args = parser.parse_args()
    for path in (args.core, args.python):
        if not os.path.exists(path):
            sys.exit(f"bench_table.py: no results at {path}: run make bench")
    core, alone = core_rows(args.core)
    py, versions = python_rows(args.python)
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(render(core + py, alone, versions, args.core_build))
    print(f"wrote {args.out}: {len(core) + len(py)} comparisons")


if __name__ == "__main__":
    main()

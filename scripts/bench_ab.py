"""Times the hot calls (bench/hot_calls.py) of two builds of zol_python in
one run: this tree's module and a reference build installed in a directory.

Two workers (scripts/bench_ab_worker.py), one per build, each import their
own module. Round after round the driver asks each in turn to time each call,
alternating which goes first, and keeps each side's best: load on a shared
machine then hits both builds alike and the ratio holds where the absolute
times do not. Run by hand on performance work (make bench-ab REF=<commit>).

To bisect between two old commits, give the new side its own build too
(--new-site, e.g. built by scripts/build_ref_module.sh into another
directory); --calls narrows the run to the calls whose names match a regular
expression, e.g. --calls '^Decimal'.

Usage: bench_ab.py --ref-site DIR [--ref-name NAME] [--new-site DIR] [--new-name NAME]
                   [--calls REGEX] [--rounds N]
"""
import argparse
import json
import os
import pathlib
import re
import subprocess
import sys

WORKER = pathlib.Path(__file__).resolve().parent / "bench_ab_worker.py"


class Worker:
    def __init__(self, label, site=None):
        env = dict(os.environ)
        env.pop("PYTHONPATH", None)
        if site is not None:
            env["PYTHONPATH"] = str(pathlib.Path(site).resolve())
        env["PYTHONHASHSEED"] = "0"
        self.label = label
        self.process = subprocess.Popen([sys.executable, str(WORKER)], env=env, text=True,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        hello = self.receive()
        self.module, self.calls, self.unavailable = (hello["module"], hello["calls"],
                                                      hello["unavailable"])

    def receive(self):
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError(f"the {self.label} worker ended (exit code "
                               f"{self.process.wait()})")
        return json.loads(line)

    def time(self, name):
        self.process.stdin.write(json.dumps(name) + "\n")
        self.process.stdin.flush()
        return self.receive()

    def close(self):
        self.process.stdin.close()
        self.process.wait()


def best_times(new, old, rounds, calls=None):
    """Each side's best ns per iteration of every call the new side has (those
    matching `calls`, a regular expression, when given); None where the old
    side lacks the call."""
    best = {name: [float("inf"), float("inf") if name in old.calls else None]
            for name in new.calls if calls is None or re.search(calls, name)}
    for round_number in range(rounds):
        for name, pair in best.items():
            sides = [(0, new), (1, old)] if round_number % 2 == 0 else [(1, old), (0, new)]
            for index, worker in sides:
                if pair[index] is not None:
                    pair[index] = min(pair[index], worker.time(name))
    return best


def format_table(best, old_label, new_label="this tree"):
    width = max(len("call"), *map(len, best))
    lines = [f"{'call':<{width}}  {'ns(new)':>11}  {'ns(old)':>11}  {'new/old':>7}"]
    for name, (new_ns, old_ns) in best.items():
        if old_ns is None:
            lines.append(f"{name:<{width}}  {new_ns:>11,.0f}  {'-':>11}  {'-':>7}")
        else:
            lines.append(f"{name:<{width}}  {new_ns:>11,.0f}  {old_ns:>11,.0f}  "
                         f"{new_ns / old_ns:>7.3f}")
    lines.append(f"new: {new_label}; old: {old_label}; best CPU time per call over the rounds")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ref-site", required=True,
                        help="directory holding the reference build of zol_python")
    parser.add_argument("--ref-name", default="reference")
    parser.add_argument("--new-site", default=None,
                        help="directory holding the new side's build (default: the module "
                             "this interpreter imports, the tree's own)")
    parser.add_argument("--new-name", default="this tree")
    parser.add_argument("--calls", default=None,
                        help="time only the calls whose names match this regular expression")
    parser.add_argument("--rounds", type=int, default=15)
    args = parser.parse_args()

    new = Worker("new", args.new_site)
    try:
        old = Worker("old", args.ref_site)
        try:
            for worker in (new, old):
                print(f"{worker.label}: {worker.module}")
                for problem in worker.unavailable:
                    print(f"  not timed: {problem}")
            if pathlib.Path(new.module).resolve() == pathlib.Path(old.module).resolve():
                raise SystemExit("both workers imported the same module")
            print(format_table(best_times(new, old, args.rounds, args.calls), args.ref_name,
                               args.new_name))
        finally:
            old.close()
    finally:
        new.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())

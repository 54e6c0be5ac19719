#!/usr/bin/env python3
"""Leak check of the bound classes: every method family, error paths
included, called many times in a row.

The families (scripts/leak_families, one module per area) cover every
class the module exports. For each family, one round calls every member of
the family's classes once, each failing call with the exception it must
raise. After a warm-up the script runs --count rounds (fewer of a costly
family: --count divided by its cost) and fails when
  - the reference count of a receiver, an argument, a class or an exception
    type changed (a reference taken and never given back, or a leaked
    instance, which holds a reference to its class);
  - the interpreter's allocator holds more blocks than before (Python
    objects that were never freed), unless objects come from malloc
    (PYTHONMALLOC=malloc, as under the sanitizers);
  - the process's resident memory grew by more than --rss-limit-kib (memory
    of the native code that was never freed); --no-rss skips this, for runs
    under AddressSanitizer, whose quarantine holds freed memory on purpose.
Object and reference leaks show after a single round; native memory needs
enough rounds to rise above the noise (about a million for a few bytes per
call). The default --count keeps `make test` fast; `make leak-check` runs
a million rounds per family.

Run without family names, the script first checks that the families
exercise every class, method, function and exception the module exports
(leak_families/coverage.py), and fails on what they leave out.

The operator context is read from a deployment file written to a temporary
directory (APP_CONFIG), since a failed first read would fail for good."""
import argparse
import gc
import os
import sys
import tempfile
import time

from leak_families import FAMILIES
from leak_families.coverage import unexercised
from leak_families.deployment import write_deployment


def rss_kib():
    with open("/proc/self/statm") as f:
        resident_pages = int(f.read().split()[1])
    return resident_pages * os.sysconf("SC_PAGE_SIZE") // 1024


def check(name, count, rss_limit_kib, check_rss):
    make = FAMILIES[name]
    one_round, watched = make()
    # At least 1000 rounds, so that one block leaked a round stands out of
    # the noise the block count allows.
    rounds = max(count // make.cost, min(count, 1000))
    for _ in range(max(1000, count // 100)):  # caches, free lists, arenas
        one_round()
    gc.collect()
    references = [sys.getrefcount(obj) for obj in watched]
    blocks, rss, start = sys.getallocatedblocks(), rss_kib(), time.monotonic()
    for _ in range(rounds):
        one_round()
    gc.collect()
    seconds = time.monotonic() - start
    grown_blocks, grown_rss = sys.getallocatedblocks() - blocks, rss_kib() - rss
    # Counted exactly as before the rounds, so that the counting adds the same.
    after = [sys.getrefcount(obj) for obj in watched]
    problems = [f"reference count of {obj!r:.60} went from {b} to {a}"
                for obj, b, a in zip(watched, references, after) if a != b]
    # The interpreter's free lists and caches hold a varying number of blocks
    # (up to a few hundred); a leak in any call adds one block every round.
    if grown_blocks > 256:
        problems.append(f"{grown_blocks} more allocated blocks")
    if check_rss and grown_rss > rss_limit_kib:
        problems.append(f"resident memory grew by {grown_rss} KiB")
    print(f"{name:17} {rounds:7} rounds in {seconds:6.1f} s: blocks {grown_blocks:+d}, "
          f"resident memory {grown_rss:+d} KiB" + ("" if check_rss else " (not checked)"))
    return problems


def covers_the_module():
    """Whether the families exercise everything the module exports; prints
    what they leave out."""
    import zol_python

    missing = unexercised(FAMILIES, zol_python)
    for line in missing:
        print(f"  NOT COVERED {line}")
    if not missing:
        print("coverage: the families exercise every class, method, function and exception")
    return not missing


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", type=int, default=20_000,
                        help="rounds per family (divided by the cost of a costly family)")
    parser.add_argument("--rss-limit-kib", type=int, default=2048,
                        help="resident memory growth allowed per family")
    parser.add_argument("--no-rss", action="store_true", help="do not check resident memory")
    parser.add_argument("families", nargs="*", metavar="family",
                        help=f"families to check (default: all): {', '.join(FAMILIES)}")
    args = parser.parse_args()
    unknown = set(args.families) - set(FAMILIES)
    if unknown:
        parser.error(f"unknown families: {', '.join(sorted(unknown))}")

    with tempfile.TemporaryDirectory() as config:
        write_deployment(config)
        os.environ["APP_CONFIG"] = config
        os.environ["CONTRACT_DEPLOYMENT"] = "snapshot"
        failed = False
        if not args.families:
            failed = not covers_the_module()
        for name in args.families or FAMILIES:
            for problem in check(name, args.count, args.rss_limit_kib, not args.no_rss):
                print(f"  LEAK {name}: {problem}")
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

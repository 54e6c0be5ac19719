"""zol_python.decimal.Decimal next to the standard library's decimal.Decimal
(its C implementation), doing the same work on typical amounts in one run.

Each figure is the best of several timeit repeats in nanoseconds per
operation; the ratio is ours / stdlib, so below 1 means faster.
"""
import decimal as std_decimal
import timeit

from bench_report import record
from zol_python.decimal import Decimal

NUMBER = 200_000
REPEAT = 7

# Typical amounts: at most 12 significant digits, at most 6 places.
TEXTS = ["1234.56", "0.015", "98765.4321", "250.5", "123456.789", "3.1415", "0.000123",
         "999999.999999"]


def best_pair_ns(stmt, ours_env, std_env):
    """Best time per operation of `stmt` for each side, the repeats of the two
    sides interleaved so that a change in machine load hits both alike."""
    ours_timer = timeit.Timer(stmt, globals=ours_env)
    std_timer = timeit.Timer(stmt, globals=std_env)
    ours = std = float("inf")
    for _ in range(REPEAT):
        ours = min(ours, ours_timer.timeit(NUMBER))
        std = min(std, std_timer.timeit(NUMBER))
    return ours / NUMBER * 1e9, std / NUMBER * 1e9


CASES = [
    ("parse", "D(t)"),
    ("str", "str(a)"),
    ("+", "a + b"),
    ("-", "a - b"),
    ("*", "a * b"),
    ("/", "a / b"),
    ("<", "a < b"),
    ("==", "a == b"),
    ("hash", "hash(a)"),
]


def main():
    print(f"{'operation':10s} {'zol_python':>12s} {'stdlib':>12s} {'ratio':>7s}")
    worst = 0.0
    for name, stmt in CASES:
        ours_total = std_total = 0.0
        # Average over several operand pairs so one lucky value does not decide.
        for i in range(4):
            t, u = TEXTS[i], TEXTS[i + 4]
            ours = {"D": Decimal, "t": t, "a": Decimal(t), "b": Decimal(u)}
            std = {"D": std_decimal.Decimal, "t": t, "a": std_decimal.Decimal(t),
                   "b": std_decimal.Decimal(u)}
            ours_ns, std_ns = best_pair_ns(stmt, ours, std)
            ours_total += ours_ns
            std_total += std_ns
        ratio = ours_total / std_total
        worst = max(worst, ratio)
        print(f"{name:10s} {ours_total / 4:9.1f} ns {std_total / 4:9.1f} ns {ratio:7.2f}")
        record("Decimal (from Python)", f"{name}: {stmt}", ours_total / 4,
               "decimal.Decimal (stdlib)", std_total / 4, "ns")
    print(f"worst ratio (ours / stdlib): {worst:.2f}")


if __name__ == "__main__":
    main()

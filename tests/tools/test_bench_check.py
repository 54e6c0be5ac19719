"""The instruction-count guard: which changes fail it, and how it reads the
regions out of callgrind's dumps (no valgrind here)."""
import json

import pytest

from script_loader import load


bench_check = load("scripts/bench_check.py", "bench_check")


@pytest.mark.parametrize("now, fails", [
    (1031.0, True),     # +3.1 %
    (1030.0, False),    # +3 % exactly: not more than the tolerance
    (1029.0, False),    # +2.9 %
    (1000.0, False),
    (640.0, False),     # an improvement
])
def test_growth_beyond_three_percent_fails(now, fails):
    baseline = {"Decimal +": 1000.0, "H256.get_bit": 400.0}
    rows, failures = bench_check.compare(baseline, {"Decimal +": now, "H256.get_bit": 400.0})
    assert [bool(failures), len(rows)] == [fails, 2]
    assert rows[0] == ("Decimal +", 1000.0, now, pytest.approx(now / 1000.0 - 1))
    if fails:
        assert failures == ["Decimal +: +3.1% instructions per call"]


def test_a_call_added_or_dropped_fails_until_the_baseline_is_rewritten():
    rows, failures = bench_check.compare({"old": 10.0, "kept": 5.0}, {"kept": 5.0, "new": 7.0})
    assert rows == [("kept", 5.0, 5.0, 0.0), ("new", None, 7.0, None),
                    ("old", 10.0, None, None)]
    assert failures == ["new: not in the baseline", "old: in the baseline but no longer measured"]
    table = bench_check.format_table(rows).splitlines()
    assert table[0].split() == ["call", "baseline", "now", "change"]
    assert table[2].split() == ["new", "-", "7.0", "-"]


def write_dumps(directory, totals):
    # The header of a real dump, and a cost line that must not be taken for
    # the total.
    for number, total in enumerate(totals, start=1):
        (directory / f"callgrind.out.{number}").write_text(
            f"# callgrind format\nversion: 1\nevents: Ir\nsummary: {total}\n\n"
            f"fn=(1) builtin_exec\n16 {total}\ntotals: {total}\n")
    (directory / "callgrind.out").write_text("events: Ir\nsummary: 3\ntotals: 3\n")


def test_dumps_are_read_in_the_order_callgrind_numbered_them(tmp_path):
    totals = list(range(100, 1300, 100))  # twelve dumps: .10 sorts before .2 as text
    write_dumps(tmp_path, totals)
    assert bench_check.dump_totals(tmp_path, "callgrind.out") == totals


def test_each_call_is_its_loop_less_the_empty_loop_before_it():
    calls = [{"name": "a", "iterations": 100}, {"name": "b", "iterations": 10}]
    # Setup and warm-up dumps come first; only the last four are regions.
    totals = [5, 999_999, 1_000, 51_000, 1_000, 1_001_000]
    assert bench_check.per_call_counts(calls, totals) == {"a": 500.0, "b": 100_000.0}

    with pytest.raises(RuntimeError, match="3 callgrind dumps for 2 calls: expected at least 4"):
        bench_check.per_call_counts(calls, totals[-3:])
    # One region short of a whole pair moves every call onto its neighbour's
    # dumps: a loop that counts no more than its empty loop shows it.
    with pytest.raises(RuntimeError, match="a: its loop counted 1000 instructions"):
        bench_check.per_call_counts(calls, [51_000, 1_000, 1_000, 1_001_000, 7])


def test_the_command_exits_1_on_growth_and_on_another_interpreter(tmp_path, monkeypatch, capsys):
    baseline = tmp_path / "baseline.json"
    monkeypatch.setattr(bench_check, "measure", lambda: {"Decimal +": 1000.0, "Decimal *": 800.0})
    monkeypatch.setattr("sys.argv", ["bench_check.py", "--baseline", str(baseline),
                                     "--write-baseline"])
    assert bench_check.main() == 0
    assert json.loads(baseline.read_text())["instructions_per_call"] == {
        "Decimal +": 1000.0, "Decimal *": 800.0}

    monkeypatch.setattr("sys.argv", ["bench_check.py", "--baseline", str(baseline)])
    assert bench_check.main() == 0
    monkeypatch.setattr(bench_check, "measure", lambda: {"Decimal +": 1000.0, "Decimal *": 825.0})
    assert bench_check.main() == 1
    assert "Decimal *: +3.1% instructions per call" in capsys.readouterr().out

    monkeypatch.setattr(bench_check, "measure", lambda: {"Decimal +": 1000.0, "Decimal *": 800.0})
    monkeypatch.setattr(bench_check, "interpreter", lambda: "CPython 3.99.0 x86_64")
    assert bench_check.main() == 1
    assert "rewrite it (make bench-baseline)" in capsys.readouterr().out


class ScriptedWorker:
    """Answers each call's times in turn and notes who was asked."""

    def __init__(self, label, times, log):
        self.label, self.times, self.log = label, times, log
        self.calls = list(times)

    def time(self, name):
        self.log.append((self.label, name))
        return self.times[name].pop(0)


def test_ab_keeps_each_sides_best_and_alternates_who_goes_first():
    bench_ab = load("scripts/bench_ab.py", "bench_ab")
    log = []
    new = ScriptedWorker("new", {"x": [30.0, 10.0, 20.0], "only new": [5.0, 4.0, 6.0]}, log)
    old = ScriptedWorker("old", {"x": [12.0, 40.0, 11.0]}, log)
    best = bench_ab.best_times(new, old, rounds=3)
    assert best == {"x": [10.0, 11.0], "only new": [4.0, None]}
    assert [who for who, name in log if name == "x"] == ["new", "old", "old", "new", "new", "old"]
    table = bench_ab.format_table(best, "HEAD~1").splitlines()
    assert table[1].split() == ["x", "10", "11", "0.909"]
    assert table[2].split() == ["only", "new", "4", "-", "-"]
    assert table[-1].startswith("new: this tree; old: HEAD~1;")


def test_ab_times_only_the_calls_matching_the_filter():
    bench_ab = load("scripts/bench_ab.py", "bench_ab")
    log = []
    new = ScriptedWorker("new", {"Decimal +": [3.0, 2.0], "H256.get_bit": [1.0, 1.0]}, log)
    old = ScriptedWorker("old", {"Decimal +": [4.0, 5.0], "H256.get_bit": [1.0, 1.0]}, log)
    best = bench_ab.best_times(new, old, rounds=2, calls="^Decimal")
    assert best == {"Decimal +": [2.0, 4.0]}
    assert {name for _, name in log} == {"Decimal +"}
    table = bench_ab.format_table(best, "1141329", "b75332b").splitlines()
    assert table[-1].startswith("new: b75332b; old: 1141329;")

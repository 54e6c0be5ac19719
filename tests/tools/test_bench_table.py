"""The benchmark table pairs each result with the peer of the same run."""
import json
import sys

from script_loader import load


bench_table = load("scripts/bench_table.py", "bench_table")
bench_report = load("bench/python/bench_report.py", "bench_report")


def test_core_peers_pair_by_name_and_the_rest_stand_alone(tmp_path):
    def run(name, cpu_time, unit="ns", **extra):
        return {"name": name, "run_name": name, "run_type": "iteration",
                "cpu_time": cpu_time, "real_time": cpu_time, "time_unit": unit, **extra}

    results = tmp_path / "core.json"
    results.write_text(json.dumps({"context": {}, "benchmarks": [
        run("Keccak/one_shot/32", 100.0),
        run("Peer/Other::Hash/Keccak/one_shot/32", 0.3, "us"),
        run("Decimal/add", 5.0),
        run("Tree/update/10000", 2.0, "ms", update_ns=900.0, bound_ns=450.0, keccak_calls=15.0),
        run("Tree/verify/1000", 4.0, "ms", verify_ns=3.3e6, bound_ns=3e6, keccak_calls=12e3),
    ]}))
    rows, alone = bench_table.core_rows(results)
    keccak_area = bench_table.CORE_AREAS["Keccak"]
    assert rows[0] == (keccak_area, "one_shot/32", 100.0, "Other::Hash", 300.0)
    assert rows[1][1:3] == ("update/10000", 900.0) and rows[1][4] == 450.0
    assert rows[2][1:3] == ("verify/1000", 3.3e6) and rows[2][4] == 3e6
    assert alone == ["Decimal/add"]
    assert bench_table.format_ratio(100.0, 300.0) == "3.00x faster"
    assert bench_table.format_ratio(900.0, 450.0) == "2.00x slower"


def test_python_rows_come_back_in_nanoseconds(tmp_path, monkeypatch):
    results = tmp_path / "python.jsonl"
    monkeypatch.setenv(bench_report.RESULTS_VARIABLE, str(results))
    bench_report.record("Area", "first", 1.5, "peer", 6.0, "us")
    bench_report.record("Area", "second", 20.0, "peer", 10.0, "ns")
    rows, versions = bench_table.python_rows(results)
    assert rows == [("Area", "first", 1500.0, "peer", 6000.0),
                    ("Area", "second", 20.0, "peer", 10.0)]
    assert versions == {".".join(map(str, sys.version_info[:3]))}
    table = bench_table.render(rows, [], versions, tmp_path)
    assert "| first | 1.5 us | peer | 6 us | 4.00x faster |" in table

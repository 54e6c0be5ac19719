"""The program scripts/bench_check.py runs under callgrind: it builds the hot
calls (bench/hot_calls.py), warms each up, then runs, for each call, an empty
loop and the call's loop over the same items, each through one exec().

Callgrind collects only inside builtin_exec and dumps after each, so the
last 2 x (number of calls) dumps are these regions, in this order; the
driver reads them. Anything exec'd earlier (imports, setup, warm-up) is
dumped before them. The module measured, the call names and the loop lengths
go to the file named by the first argument, as JSON.
"""
import gc
import json
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "bench"))
from hot_calls import hot_calls  # noqa: E402

EMPTY_BODY = "pass"


def main():
    calls = hot_calls()
    regions = []
    for call in calls:
        env = dict(call.env, items=call.items)
        call_code = compile(call.loop_source(), f"<{call.name}>", "exec")
        empty_code = compile(call.loop_source(EMPTY_BODY), f"<empty: {call.name}>", "exec")
        exec(call_code, env)  # lazy imports, run-once tables, caches
        regions.append((call, env, empty_code, call_code))
    # A cyclic collection that starts inside a region in one run and not in
    # another would throw its count off.
    gc.collect()
    gc.disable()
    for _call, env, empty_code, call_code in regions:
        exec(empty_code, env)
        exec(call_code, env)
    gc.enable()
    import zol_python
    pathlib.Path(sys.argv[1]).write_text(json.dumps({
        "module": zol_python.__file__,
        "calls": [{"name": call.name, "iterations": len(call.items)} for call, *_ in regions]}))


if __name__ == "__main__":
    main()

"""One side of scripts/bench_ab.py: imports whichever zol_python comes first
on sys.path, builds the hot calls (bench/hot_calls.py) and times one call's
loop each time the driver names it.

Protocol, one JSON document per line: the worker first writes
{"module": path, "calls": [names], "unavailable": [errors]}, then for each
line holding a call name it reads, it runs that call's loop once and writes
its CPU time per iteration in nanoseconds. A group of calls whose setup fails
(an older build may lack a method) is reported as unavailable, not fatal.
"""
import gc
import json
import pathlib
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "bench"))
import hot_calls  # noqa: E402

TIMING_SCALE = 10  # hot_calls' iterations times this: a loop takes milliseconds


def prepare():
    hot_calls.use_example_deployment()
    loops, unavailable = {}, []
    for build in hot_calls.call_groups(TIMING_SCALE):
        try:
            calls = build()
        except Exception as error:  # noqa: BLE001  (reported to the driver)
            unavailable.append(f"{type(error).__name__}: {error}")
            continue
        for call in calls:
            env = dict(call.env, items=call.items)
            code = compile(call.loop_source(), f"<{call.name}>", "exec")
            try:
                exec(code, env)  # warm-up: lazy tables, caches
            except Exception as error:  # noqa: BLE001
                unavailable.append(f"{call.name}: {type(error).__name__}: {error}")
                continue
            loops[call.name] = (code, env, len(call.items))
    return loops, unavailable


def time_loop(code, env, iterations):
    gc.disable()
    try:
        start = time.process_time_ns()
        exec(code, env)
        return (time.process_time_ns() - start) / iterations
    finally:
        gc.enable()


def main():
    import zol_python
    loops, unavailable = prepare()
    print(json.dumps({"module": zol_python.__file__, "calls": list(loops),
                      "unavailable": unavailable}), flush=True)
    for line in sys.stdin:
        print(json.dumps(time_loop(*loops[json.loads(line)])), flush=True)


if __name__ == "__main__":
    main()

"""The runnable examples run: each exits cleanly and says what it showed.

They live in the source tree (a wheel ships none), so they are checked
here, beside the project's other tools."""
import os
import pathlib
import re
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
ENV = {**os.environ, "APP_CONFIG": str(ROOT / "examples/app_config"),
       "CONTRACT_DEPLOYMENT": "example"}


@pytest.mark.parametrize("script, expected", [
    # A trader's own account matches the published root; an inflated one does not.
    ("auditor_verify.py", ["my account as I know it: matches the root",
                           "an account 100 ZOL richer: does NOT match the root"]),
    # Typed data signed by a wallet, and through a session key it granted,
    # both recover to the wallet.
    ("wallet_sign.py", ["signed by the wallet, recovered: the wallet",
                        "signed by a session key, recovered: the wallet"]),
])
def test_the_example_runs_and_shows_what_it_claims(script, expected):
    lines = run_example(script)
    for line in expected:
        assert line in lines


def test_the_follower_restores_the_operator_root_and_refuses_a_tampered_file():
    printed = dict(line.split(": ", 1) for line in run_example("follower_restore.py")
                   if ": " in line)
    operator_root = printed["operator root"]
    assert re.fullmatch(r"0x[0-9a-f]{64}", operator_root)
    assert printed["restored root"] == operator_root
    # The refusal names the root it expected and the other one the rows make.
    roots = re.findall(r"0x[0-9a-f]{64}", printed["tampered file refused"])
    assert operator_root in roots and len(set(roots)) == 2


def run_example(script):
    run = subprocess.run([sys.executable, str(ROOT / "examples" / script)], env=ENV,
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    return run.stdout.splitlines()

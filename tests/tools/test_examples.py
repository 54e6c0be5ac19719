"""The runnable examples run: each exits cleanly and says what it showed.

They live in the source tree (a wheel ships none), so they are checked
here, beside the project's other tools."""
import os
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
ENV = {**os.environ, "APP_CONFIG": str(ROOT / "examples/app_config"),
       "CONTRACT_DEPLOYMENT": "example"}


def test_the_auditor_example_accepts_the_true_account_and_refuses_an_inflated_one():
    run = subprocess.run([sys.executable, str(ROOT / "examples/auditor_verify.py")], env=ENV,
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert "my account as I know it: matches the root" in lines
    assert "an account 100 ZOL richer: does NOT match the root" in lines

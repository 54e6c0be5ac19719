"""The runnable examples run: each exits cleanly and says what it showed.

They live in the source tree (a wheel ships none), so they are checked
here, beside the project's other tools."""
import os
import pathlib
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
    run = subprocess.run([sys.executable, str(ROOT / "examples" / script)], env=ENV,
                         capture_output=True, text=True, timeout=120)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    for line in expected:
        assert line in lines

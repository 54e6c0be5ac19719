import json
import os
import subprocess
import sys

import pytest


@pytest.fixture
def run_python():
    """Runs a snippet in a fresh interpreter; returns its completed process."""

    def run(code, env_overrides=None, timeout=60):
        env = dict(os.environ)
        env.update(env_overrides or {})
        return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                              env=env, timeout=timeout)

    return run


@pytest.fixture(scope="session")
def operator_context(tmp_path_factory):
    """Makes the operator context usable in this process: unless APP_CONFIG is
    set already, points it at a test deployment before the first use. The
    context is read once per process, so every in-process test that looks up
    token addresses asks for this fixture instead of writing its own."""
    from zol_python.common import get_operator_context

    with pytest.MonkeyPatch.context() as env:
        if "APP_CONFIG" not in os.environ:
            config = tmp_path_factory.mktemp("app_config")
            (config / "ethereum").mkdir()
            (config / "ethereum" / "addresses.json").write_text(json.dumps({"snapshot": {
                "addresses": {"quenteralAddress": "0x" + "11" * 20,
                              "zolAddress": "0x" + "0a" * 20,
                              "usdcAddress": "0x" + "0b" * 20},
                "chainId": 1,
                "ethRpcUrl": "http://localhost:8545",
            }}))
            env.setenv("APP_CONFIG", str(config))
            env.setenv("CONTRACT_DEPLOYMENT", "snapshot")
        yield get_operator_context()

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

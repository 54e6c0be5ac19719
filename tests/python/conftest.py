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


# The operator context is read once per process, so every test that needs it
# shares this one deployment.
OPERATOR_CHAIN_ID = 31337
OPERATOR_CONTRACT = "0x5FbDB2315678afecb367f032d93F642f64180aa3"


@pytest.fixture(scope="session")
def operator_context(tmp_path_factory):
    """Initialises this process's operator context from a deployment with
    OPERATOR_CHAIN_ID and OPERATOR_CONTRACT, restores the environment, and
    returns (chain id, contract text) as the context reports them."""
    import json

    from zol_python.common import get_operator_context

    directory = tmp_path_factory.mktemp("app_config")
    (directory / "ethereum").mkdir()
    description = {
        "addresses": {"quenteralAddress": OPERATOR_CONTRACT, "zolAddress": "0x" + "0a" * 20,
                      "usdcAddress": "0x" + "0b" * 20},
        "chainId": OPERATOR_CHAIN_ID,
        "ethRpcUrl": "http://localhost:8545",
    }
    (directory / "ethereum" / "addresses.json").write_text(json.dumps({"pytest": description}))
    saved = {name: os.environ.get(name) for name in ("APP_CONFIG", "CONTRACT_DEPLOYMENT")}
    os.environ["APP_CONFIG"] = str(directory)
    os.environ["CONTRACT_DEPLOYMENT"] = "pytest"
    try:
        context = get_operator_context()
    finally:
        for name, value in saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
    found = (context.chain_id, context.contract_address)
    assert found == (OPERATOR_CHAIN_ID, OPERATOR_CONTRACT.lower()), (
        "the operator context was initialised before this fixture ran: " + repr(found))
    return found

"""The operator context the benches run under: a temporary deployment with
fixed addresses, named through APP_CONFIG and CONTRACT_DEPLOYMENT. Call it
before the module reads its context (the first TokenSymbol or intent)."""
import json
import os
import tempfile

CHAIN_ID = 1
CONTRACT = "0x5fbdb2315678afecb367f032d93f642f64180aa3"


def configure_operator_context():
    directory = tempfile.mkdtemp(prefix="zol_bench_")
    os.mkdir(os.path.join(directory, "ethereum"))
    deployment = {"bench": {
        "addresses": {"quenteralAddress": CONTRACT, "zolAddress": "0x" + "0a" * 20,
                      "usdcAddress": "0x" + "0b" * 20},
        "chainId": CHAIN_ID, "ethRpcUrl": "http://localhost:8545"}}
    with open(os.path.join(directory, "ethereum", "addresses.json"), "w") as f:
        json.dump(deployment, f)
    os.environ["APP_CONFIG"] = directory
    os.environ["CONTRACT_DEPLOYMENT"] = "bench"

"""The deployment file the operator context is read from, and its addresses."""
import json
import os

QUENTERAL = "0x5FbDB2315678afecb367f032d93F642f64180aa3"
USDC = "0x" + "0b" * 20
ZOL = "0x" + "0a" * 20


def write_deployment(directory):
    ethereum = os.path.join(directory, "ethereum")
    os.makedirs(ethereum, exist_ok=True)
    meta = {"addresses": {"quenteralAddress": QUENTERAL, "zolAddress": ZOL, "usdcAddress": USDC},
            "chainId": 31337, "ethRpcUrl": "http://localhost:8545"}
    with open(os.path.join(ethereum, "addresses.json"), "w") as f:
        json.dump({"snapshot": meta}, f)

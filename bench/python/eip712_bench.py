"""EIP-712 digests and signer recovery of an OrderIntent next to what a Python
user would otherwise call, in one run:

- recover_signer() next to coincurve recovering the same digest and
  signature plus the Keccak-256 of the key for the address (goal: at most
  1.10x), and next to eth-account's typed-data recovery (goal: at least 6x
  faster);
- hash_eip712() next to eth-account's encode_typed_data and the EIP-191 hash
  (goal: at least 50x faster).

Each figure is the best of several timeit repeats in microseconds per call,
the repeats of the two sides interleaved so that a change in machine load
hits both alike. The operator context is set up from a temporary deployment.
"""
import timeit

from Crypto.Hash import keccak
from coincurve import PublicKey
from eth_account import Account
from eth_account.messages import encode_typed_data

from bench_operator_context import CHAIN_ID, CONTRACT, configure_operator_context
from bench_report import record

REPEAT = 7

configure_operator_context()

from zol_python.common.enums import OrderSide, OrderType  # noqa: E402
from zol_python.common.requests.intents import OrderIntent  # noqa: E402


def short_text(text):
    raw = text.encode()
    return bytes([len(raw)]) + raw + bytes(31 - len(raw))


NONCE = bytes(range(32))
TYPED_DATA = {
    "types": {
        "EIP712Domain": [{"name": "name", "type": "string"},
                         {"name": "version", "type": "string"},
                         {"name": "chainId", "type": "uint256"},
                         {"name": "verifyingContract", "type": "address"}],
        "OrderParams": [{"name": n, "type": t} for n, t in [
            ("symbol", "bytes32"), ("strategy", "bytes32"), ("side", "uint256"),
            ("orderType", "uint256"), ("nonce", "bytes32"), ("amount", "uint256"),
            ("price", "uint256"), ("stopPrice", "uint256")]],
    },
    "primaryType": "OrderParams",
    "domain": {"name": "Quenteral", "version": "1", "chainId": CHAIN_ID,
               "verifyingContract": CONTRACT},
    "message": {"symbol": short_text("ETHP"), "strategy": short_text("main"), "side": 0,
                "orderType": 0, "nonce": NONCE, "amount": 1500000, "price": 2000500000,
                "stopPrice": 0},
}


def eth_account_digest(typed_data):
    signable = encode_typed_data(full_message=typed_data)
    return keccak.new(digest_bits=256,
                      data=b"\x19" + signable.version + signable.header + signable.body).digest()


def coincurve_signer(signature, digest):
    key = PublicKey.from_signature_and_message(signature, digest, hasher=None)
    return keccak.new(digest_bits=256, data=key.format(compressed=False)[1:]).digest()[-20:]


def best_pair_us(ours, ours_number, peer, peer_number, env):
    ours_timer = timeit.Timer(ours, globals=env)
    peer_timer = timeit.Timer(peer, globals=env)
    ours_best = peer_best = float("inf")
    for _ in range(REPEAT):
        ours_best = min(ours_best, ours_timer.timeit(ours_number) / ours_number)
        peer_best = min(peer_best, peer_timer.timeit(peer_number) / peer_number)
    return ours_best * 1e6, peer_best * 1e6


def main():
    wallet = Account.from_key(b"\x42" * 32)
    order = OrderIntent("ETHP", "main", OrderSide.Bid, OrderType.Limit, "0x" + NONCE.hex(),
                        "1.5", "2000.5", 0, None)
    signed = Account.sign_typed_data(wallet.key, full_message=TYPED_DATA)
    order.signature = "0x" + bytes(signed.signature).hex()
    digest = eth_account_digest(TYPED_DATA)
    # coincurve takes the recovery id (0..3) as the last byte.
    compact = bytes(signed.signature)[:64] + bytes([signed.v - 27])

    # Every side computes the same answer before it is timed.
    expected_signer = "0x00" + wallet.address[2:].lower()
    assert order.hash_eip712() == "0x" + digest.hex()
    assert order.recover_signer() == ("0x" + digest.hex(), expected_signer)
    assert "0x" + coincurve_signer(compact, digest).hex() == wallet.address.lower()
    assert Account.recover_message(encode_typed_data(full_message=TYPED_DATA),
                                   signature=signed.signature) == wallet.address

    env = {"order": order, "coincurve_signer": coincurve_signer, "compact": compact,
           "digest": digest, "Account": Account, "encode_typed_data": encode_typed_data,
           "typed_data": TYPED_DATA, "signature": bytes(signed.signature),
           "eth_account_digest": eth_account_digest}
    cases = [
        ("recover_signer()", "order.recover_signer()", 2_000,
         "coincurve recover + keccak", "coincurve_signer(compact, digest)", 2_000, "<= 1.10x"),
        ("recover_signer()", "order.recover_signer()", 2_000,
         "eth-account typed-data recover",
         "Account.recover_message(encode_typed_data(full_message=typed_data), "
         "signature=signature)", 100, ">= 6x faster"),
        ("hash_eip712()", "order.hash_eip712()", 100_000,
         "eth-account encode_typed_data + hash", "eth_account_digest(typed_data)", 500,
         ">= 50x faster"),
    ]
    print(f"{'ours':18s} {'us':>8s}   {'peer':38s} {'us':>9s} {'ours/peer':>10s} "
          f"{'peer/ours':>10s}  goal")
    for name, ours, ours_n, peer_name, peer, peer_n, goal in cases:
        ours_us, peer_us = best_pair_us(ours, ours_n, peer, peer_n, env)
        print(f"{name:18s} {ours_us:8.2f}   {peer_name:38s} {peer_us:9.2f} "
              f"{ours_us / peer_us:10.3f} {peer_us / ours_us:10.1f}  {goal}")
        record("EIP-712 and signing (from Python)", name, ours_us, peer_name, peer_us, "us")


if __name__ == "__main__":
    main()

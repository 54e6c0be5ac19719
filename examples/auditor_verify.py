"""A trader checks their own leaf against a published root, without the tree.

The operator holds the state tree and publishes two things: the root, and
for each trader who asks, the bytes of a Merkle proof of their key. The
trader holds only what they believe their account is. They rebuild their
leaf from it and run the proof: the published root comes out only if the
tree holds exactly that account under their key. The same proof shows that
a key the operator says is absent (here: the trader's second address,
never funded) really holds nothing.

Run with: APP_CONFIG=examples/app_config CONTRACT_DEPLOYMENT=example \\
          python examples/auditor_verify.py
"""
from zol_python.common.state import QuenteralSMT, Trader
from zol_python.common.state.keys import TraderKey
from zol_python.h256 import H256

ALICE, ALICE_SPARE, BOB = ("0x00" + "a1" * 20, "0x00" + "a2" * 20, "0x00" + "b0" * 20)


def operator_publishes():
    """The operator's side: the tree, then the root and a proof of the two
    keys the trader asked about, as hex text."""
    tree = QuenteralSMT()
    tree.store_trader(TraderKey(ALICE), Trader("1500.25", "20", "0x" + "00" * 20, True))
    tree.store_trader(TraderKey(BOB), Trader("77", "0", "0x" + "00" * 20, False))
    asked = [TraderKey(ALICE).encode_key(), TraderKey(ALICE_SPARE).encode_key()]
    proof = tree.merkle_proof(asked).as_bytes()
    return tree.root().as_bytes().hex(), proof.hex()


def trader_checks(root_hex, proof_hex, my_account):
    """The trader's side: only the published text and their own record."""
    root = H256.from_bytes(bytes.fromhex(root_hex))
    proof = bytes.fromhex(proof_hex)
    leaves = [(TraderKey(ALICE).encode_key(), my_account.as_item()),
              (TraderKey(ALICE_SPARE).encode_key(), None)]
    return QuenteralSMT.verify_merkle_proof(root, proof, leaves)


def main():
    root_hex, proof_hex = operator_publishes()
    print(f"published root  {root_hex}")
    print(f"published proof {len(proof_hex) // 2} bytes")

    honest = Trader("1500.25", "20", "0x" + "00" * 20, True)
    inflated = Trader("1600.25", "20", "0x" + "00" * 20, True)
    for name, account in [("my account as I know it", honest),
                          ("an account 100 ZOL richer", inflated)]:
        verdict = trader_checks(root_hex, proof_hex, account)
        print(f"{name}: {'matches the root' if verdict else 'does NOT match the root'}")
    assert trader_checks(root_hex, proof_hex, honest) is True
    assert trader_checks(root_hex, proof_hex, inflated) is False


if __name__ == "__main__":
    main()

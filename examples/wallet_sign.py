"""A client signs an order the way a wallet does, then through a session key.

A wallet (a browser wallet, a hardware wallet, eth-account) signs EIP-712
typed data, not a bare digest: `typed_data()` is the document it is shown,
and the digest it signs is `hash_eip712()`. To trade without a wallet prompt
per order, the wallet signs once the session-key grant, the personal
message `session_key_message(public_key)`; the session key then signs each
order, and `recover_signer()` still names the wallet.

Run with: APP_CONFIG=examples/app_config CONTRACT_DEPLOYMENT=example \\
          python examples/wallet_sign.py
"""
from eth_account import Account
from eth_account.messages import encode_defunct
from eth_keys import keys

from zol_python.common.enums import OrderSide, OrderType
from zol_python.common.requests.intents import OrderIntent


def new_order():
    return OrderIntent("ETHP", "main", OrderSide.Bid, OrderType.Limit, "0x" + "07" * 32,
                       "0.25", "2315.5", 0, None)


def trader_address(account):
    """The exchange writes addresses with a leading chain byte."""
    return "0x00" + account.address[2:].lower()


def signed_by_the_wallet(wallet):
    order = new_order()
    document = order.typed_data()
    print(f"the wallet is shown the typed data of {document['primaryType']} on chain "
          f"{document['domain']['chainId']}")
    signed = Account.sign_typed_data(wallet.key, full_message=document)
    order.signature = "0x" + bytes(signed.signature).hex()
    digest, signer = order.recover_signer()
    assert digest == order.hash_eip712()
    return signer


def signed_through_a_session_key(wallet):
    session = Account.create()  # kept by the client, never by the wallet
    public_key = keys.PrivateKey(session.key).public_key.to_bytes()  # 64 bytes
    grant_text = OrderIntent.session_key_message(public_key)
    grant = Account.sign_message(encode_defunct(text=grant_text), wallet.key)

    order = new_order()
    signed = Account.sign_typed_data(session.key, full_message=order.typed_data())
    order.signature = "0x" + bytes(signed.signature).hex()
    order.session_key_signature = "0x" + bytes(grant.signature).hex()
    return order.recover_signer()[1]


def main():
    wallet = Account.create()  # a throwaway key, made for this run only
    expected = trader_address(wallet)
    by_wallet = signed_by_the_wallet(wallet)
    print("signed by the wallet, recovered: " + ("the wallet" if by_wallet == expected
                                                 else by_wallet))
    by_session = signed_through_a_session_key(wallet)
    print("signed by a session key, recovered: " + ("the wallet" if by_session == expected
                                                    else by_session))


if __name__ == "__main__":
    main()

"""typed_data() of every intent: the EIP-712 document a wallet signs.

The document is compared with one written independently from the type
strings, hashed by eth-account's encode_typed_data, and signed by
eth-account's Account; recover_signer() must then name that account."""
import pytest
from eth_account import Account
from eth_account.messages import encode_typed_data
from hypothesis import HealthCheck, given, settings, strategies as st

from internal_error import InternalError
from test_intents import (addresses, chain_ids, intents, keccak256, secret_keys,
                          trader_address, typed_data)
from zol_python.common import ZolCommonError
from zol_python.common.enums import OrderSide, OrderType
from zol_python.common.requests.intents import (OrderIntent, ProfileUpdateIntent,
                                                WithdrawIntent, WithdrawZOLIntent)

FIXTURE_CHECKS = [HealthCheck.function_scoped_fixture]


def wallet_form(message):
    """The message as wallets take it: bytes32 values as "0x" + hex text."""
    return {name: "0x" + value.hex() if isinstance(value, bytes) else value
            for name, value in message.items()}


def digest_of(document):
    signable = encode_typed_data(full_message=document)
    return "0x" + keccak256(b"\x19" + signable.version + signable.header + signable.body).hex()


def assert_same_document(found, expected):
    assert found == expected
    # == does not tell 1 from True, nor the order of members.
    assert list(found) == ["types", "primaryType", "domain", "message"]
    for name, value in expected["message"].items():
        assert type(found["message"][name]) is type(value), name
    assert list(found["message"]) == list(expected["message"])


@settings(max_examples=200, deadline=None)
@given(intents(), chain_ids, addresses)
def test_the_document_is_the_wallet_document_of_the_digest(case, chain_id, contract):
    intent, message = case
    contract_text = "0x" + contract.hex()
    document = intent.typed_data((chain_id, contract_text.upper()[2:]))
    assert_same_document(document, typed_data(type(intent), wallet_form(message), chain_id,
                                              contract_text))
    assert digest_of(document) == intent.hash_eip712((chain_id, contract_text))


@settings(max_examples=50, deadline=None, suppress_health_check=FIXTURE_CHECKS)
@given(case=intents())
def test_without_metadata_the_domain_is_the_operator_context(operator_context, case):
    intent, message = case
    document = intent.typed_data()
    assert_same_document(document, typed_data(type(intent), wallet_form(message),
                                              *operator_context))
    assert intent.typed_data(None) == document
    assert digest_of(document) == intent.hash_eip712()


def sign_typed(document, key):
    return Account.sign_typed_data(key, full_message=document)


def sign_encoded(document, key):
    return Account.sign_message(encode_typed_data(full_message=document), key)


@settings(max_examples=40, deadline=None, suppress_health_check=FIXTURE_CHECKS)
@given(case=intents(), wallet=secret_keys, sign=st.sampled_from([sign_typed, sign_encoded]))
def test_a_wallet_signature_over_the_document_recovers_the_wallet(operator_context, case,
                                                                   wallet, sign):
    intent, _ = case
    signed = sign(intent.typed_data(), wallet)
    intent.signature = "0x" + bytes(signed.signature).hex()
    assert intent.recover_signer() == (intent.hash_eip712(),
                                       trader_address(Account.from_key(wallet).address))


NONCE = "0x" + "01" * 32
GOOD_METADATA = (1, "0x" + "00" * 20)
order = OrderIntent("ETHP", "main", OrderSide.Bid, OrderType.Limit, NONCE, 1, 1, 0, None)


@pytest.mark.parametrize("intent, metadata", [
    (order, (1, "0x" + "ab" * 19)),
    (order, (1, "0x" + "ab" * 19 + "ag")),
    (ProfileUpdateIntent(NONCE, True), (1,)),
    (ProfileUpdateIntent(NONCE, True), [1, "0x" + "00" * 20]),
    (ProfileUpdateIntent(NONCE, True), ("1", "0x" + "00" * 20)),
    (ProfileUpdateIntent(NONCE, True), (1, b"\x00" * 20)),
    (ProfileUpdateIntent(NONCE, True), (2**64, "0x" + "00" * 20)),
    (WithdrawIntent("a", "0x" + "00" * 20, -3, NONCE), (-1, "0x" + "00" * 20)),
    (WithdrawIntent("a", "0x" + "00" * 20, -3, NONCE), GOOD_METADATA),
    (WithdrawZOLIntent("-0.5", NONCE), GOOD_METADATA),
])
def test_what_hash_eip712_rejects_typed_data_rejects_alike(intent, metadata):
    with pytest.raises((ZolCommonError, TypeError, OverflowError, InternalError)) as digest:
        intent.hash_eip712(metadata)
    with pytest.raises(digest.type) as document:
        intent.typed_data(metadata)
    assert str(document.value) == str(digest.value)


def test_signature_text():
    assert order.typed_data.__text_signature__ == "($self, message_metadata=None)"

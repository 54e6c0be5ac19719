"""What a wallet signs for an intent: typed_data() of every intent, the
EIP-712 document, and session_key_message(), the text that grants a session
key.

The document is compared with one written independently from the type
strings, hashed by eth-account's encode_typed_data, and signed by
eth-account's Account; recover_signer() must then name that account."""
import pytest
from eth_account import Account
from eth_account.messages import encode_defunct, encode_typed_data
from hypothesis import HealthCheck, given, settings, strategies as st

from internal_error import InternalError
import secp256k1_model as curve
from test_intents import (CRYPTO, SESSION_KEY_INTENTS, STRUCTS, addresses, chain_ids, intents,
                          keccak256, secret_keys, trader_address, typed_data)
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


# One row per intent class, so that none is left to chance.
CLASSES = pytest.mark.parametrize("cls", list(STRUCTS), ids=lambda cls: cls.__name__)


@CLASSES
@settings(max_examples=30, deadline=None)
@given(data=st.data(), chain_id=chain_ids, contract=addresses)
def test_the_document_is_the_wallet_document_of_the_digest(cls, data, chain_id, contract):
    intent, message = data.draw(intents((cls,)))
    contract_text = "0x" + contract.hex()
    document = intent.typed_data((chain_id, contract_text.upper()[2:]))
    assert_same_document(document, typed_data(cls, wallet_form(message), chain_id,
                                              contract_text))
    assert digest_of(document) == intent.hash_eip712((chain_id, contract_text))


@CLASSES
@settings(max_examples=10, deadline=None, suppress_health_check=FIXTURE_CHECKS)
@given(data=st.data())
def test_without_metadata_the_domain_is_the_operator_context(operator_context, cls, data):
    intent, message = data.draw(intents((cls,)))
    document = intent.typed_data()
    assert_same_document(document, typed_data(cls, wallet_form(message), *operator_context))
    assert intent.typed_data(None) == document
    assert digest_of(document) == intent.hash_eip712()


def sign_typed(document, key):
    return Account.sign_typed_data(key, full_message=document)


def sign_encoded(document, key):
    return Account.sign_message(encode_typed_data(full_message=document), key)


@CLASSES
@settings(max_examples=8, deadline=None, suppress_health_check=FIXTURE_CHECKS)
@given(data=st.data(), wallet=secret_keys, sign=st.sampled_from([sign_typed, sign_encoded]))
def test_a_wallet_signature_over_the_document_recovers_the_wallet(operator_context, cls, data,
                                                                   wallet, sign):
    intent, _ = data.draw(intents((cls,)))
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


# --- granting a session key -----------------------------------------------------------------

def public_key_forms(secret):
    """The uncompressed key ("0x04" + X + Y) and the argument forms that name it."""
    x, y = curve.public_key(int.from_bytes(secret, "big"))
    raw = b"\x04" + x.to_bytes(32, "big") + y.to_bytes(32, "big")
    return "0x" + raw.hex(), [raw, raw[1:], raw.hex(), "0x" + raw[1:].hex().upper()]


@settings(max_examples=30, deadline=None, suppress_health_check=FIXTURE_CHECKS)
@given(case=intents(SESSION_KEY_INTENTS), wallet=secret_keys, session=secret_keys)
def test_a_wallet_grants_a_session_key_that_signs_for_it(operator_context, case, wallet,
                                                           session):
    intent, _ = case
    text, forms = public_key_forms(session)
    for form in forms:
        assert type(intent).session_key_message(form) == text
    grant = Account.sign_message(encode_defunct(text=text), wallet)
    signed = Account.sign_typed_data(session, full_message=intent.typed_data())
    intent.signature = "0x" + bytes(signed.signature).hex()
    intent.session_key_signature = "0x" + bytes(grant.signature).hex()
    assert intent.recover_signer() == (intent.hash_eip712(),
                                       trader_address(Account.from_key(wallet).address))


KEY_TEXT, (KEY, *_) = public_key_forms(b"\x22" * 32)


@pytest.mark.parametrize("public_key, error, message", [
    (b"", ZolCommonError, "Expected exactly 64 or 65 bytes"),
    (KEY[:-1], ZolCommonError, CRYPTO + "InvalidPublicKey"),
    (KEY + b"\x00", ZolCommonError, "Expected exactly 64 or 65 bytes"),
    (b"\x02" + KEY[1:], ZolCommonError, CRYPTO + "InvalidPublicKey"),
    (KEY[:-1] + bytes([KEY[-1] ^ 1]), ZolCommonError, CRYPTO + "InvalidPublicKey"),
    (KEY.hex()[:-1], ZolCommonError, "Error parsing string into struct: OddLength"),
    (KEY.hex()[:-2] + "zz", ZolCommonError,
     "Error parsing string into struct: InvalidHexCharacter { c: 'z', index: 128 }"),
    (KEY.hex()[2:-2], ZolCommonError, "Expected exactly 64 or 65 bytes"),
    (bytearray(KEY), TypeError,
     "argument 'public_key': 'bytearray' object is not an instance of 'bytes | str'"),
    (None, TypeError, "argument 'public_key': 'NoneType' object is not an instance of "
                      "'bytes | str'"),
])
def test_rejected_session_public_keys(public_key, error, message):
    for cls in SESSION_KEY_INTENTS:
        with pytest.raises(error) as failure:
            cls.session_key_message(public_key)
        assert str(failure.value) == message

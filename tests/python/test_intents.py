"""zol_python.common.requests.intents: the signed client intents, their
EIP-712 digests, signer recovery, order hashes and dictionary forms, and
OrderType in zol_python.common.enums.

Digests are checked against eth-account's encode_typed_data (full-message
form, with our type strings and domain), and signatures are made with
eth-account's Account for random keys."""
import logging

import pytest
from Crypto.Hash import keccak
from eth_account import Account
from eth_account.messages import encode_defunct, encode_typed_data
from hypothesis import HealthCheck, given, settings, strategies as st

from internal_error import InternalError
import secp256k1_model as curve
import zol_python
from zol_python.common import ProductSymbol, ZolCommonError
from zol_python.common.enums import OrderSide, OrderType
from zol_python.common.requests.intents import (CancelAllIntent, CancelOrderIntent,
                                                InsuranceFundWithdrawIntent, OrderIntent,
                                                ProfileUpdateIntent, WithdrawIntent,
                                                WithdrawZOLIntent)
from zol_python.decimal import Decimal

N = curve.N
HALF_N = N // 2
RECORDED_MAX_SCALED = 2**96 - 1

CRYPTO = "Error with crypto tooling: "
BAD_ID = CRYPTO + "InvalidRecoveryId"
BAD_SIGNATURE = CRYPTO + "InvalidSignature"
EIP2 = "Signature is not compliant with EIP-2"


def keccak256(data):
    return keccak.new(digest_bits=256, data=data).digest()


# --- the independent reference ---------------------------------------------------------------

DOMAIN_TYPE = [{"name": "name", "type": "string"}, {"name": "version", "type": "string"},
               {"name": "chainId", "type": "uint256"},
               {"name": "verifyingContract", "type": "address"}]

# Struct name and members of each intent, written from the type strings.
STRUCTS = {
    OrderIntent: ("OrderParams", [("symbol", "bytes32"), ("strategy", "bytes32"),
                                  ("side", "uint256"), ("orderType", "uint256"),
                                  ("nonce", "bytes32"), ("amount", "uint256"),
                                  ("price", "uint256"), ("stopPrice", "uint256")]),
    CancelOrderIntent: ("CancelOrderParams", [("symbol", "bytes32"), ("orderHash", "bytes32"),
                                              ("nonce", "bytes32")]),
    CancelAllIntent: ("CancelAllParams", [("symbol", "bytes32"), ("strategy", "bytes32"),
                                          ("nonce", "bytes32")]),
    WithdrawIntent: ("WithdrawParams", [("strategyId", "bytes32"), ("currency", "address"),
                                        ("amount", "uint128"), ("nonce", "bytes32")]),
    WithdrawZOLIntent: ("WithdrawZOLParams", [("amount", "uint128"), ("nonce", "bytes32")]),
    InsuranceFundWithdrawIntent: ("InsuranceFundWithdrawParams",
                                  [("currency", "address"), ("amount", "uint128"),
                                   ("nonce", "bytes32")]),
    ProfileUpdateIntent: ("UpdateProfileParams", [("payFeesInZol", "bool"),
                                                  ("nonce", "bytes32")]),
}
SESSION_KEY_INTENTS = (OrderIntent, CancelOrderIntent)


def typed_data(cls, message, chain_id, contract):
    name, members = STRUCTS[cls]
    return {"types": {"EIP712Domain": DOMAIN_TYPE,
                      name: [{"name": n, "type": t} for n, t in members]},
            "primaryType": name,
            "domain": {"name": "Quenteral", "version": "1", "chainId": chain_id,
                       "verifyingContract": contract},
            "message": message}


def reference_digest(cls, message, chain_id, contract):
    signable = encode_typed_data(full_message=typed_data(cls, message, chain_id, contract))
    return "0x" + keccak256(b"\x19" + signable.version + signable.header + signable.body).hex()


def short_text(text):
    raw = text.encode()
    return bytes([len(raw)]) + raw + bytes(31 - len(raw))


def trader_address(account_address):
    return "0x00" + account_address[2:].lower()


def signature_text(signed):
    return "0x" + bytes(signed.signature).hex()


# --- random intents ----------------------------------------------------------------------

symbols = st.builds(lambda underlying, product: underlying + product,
                    st.text("ABCDEFGHIJKLMNOPQRSTUVWXYZ", min_size=1, max_size=4),
                    st.sampled_from(["P", "FH", "FM", "FU", "FZ"]))
strategy_names = st.text(st.characters(exclude_categories=("Cs",)), max_size=31).filter(
    lambda t: len(t.encode()) <= 31)
addresses = st.binary(min_size=20, max_size=20)
order_types = st.sampled_from([(OrderType.Limit, 0), (OrderType.Market, 1),
                               (OrderType.StopLimit, 2), (OrderType.PostOnlyLimit, 3)])
sides = st.sampled_from([(OrderSide.Bid, 0), (OrderSide.Ask, 1)])


def hex_text(raw, draw):
    """Hex as a caller may write it: with or without "0x", either case."""
    text = raw.hex()
    if draw(st.booleans()):
        text = text.upper()
    return ("0x" if draw(st.booleans()) else "") + text


@st.composite
def amounts(draw):
    """(argument, value * 10^6 truncated): a str, int or Decimal of at most 28 digits."""
    whole = draw(st.integers(0, 10**18))
    fraction = draw(st.text("0123456789", max_size=9))
    scaled = whole * 10**6 + int((fraction + "000000")[:6])
    text = f"{whole}.{fraction}" if fraction else str(whole)
    form = draw(st.sampled_from(["str", "int", "Decimal"]))
    if form == "int":
        return whole, whole * 10**6
    return (text if form == "str" else Decimal(text)), scaled


@st.composite
def nonces(draw):
    raw = draw(st.binary(min_size=32, max_size=32))
    return hex_text(raw, draw), raw


@st.composite
def intents(draw, classes=tuple(STRUCTS)):
    """(intent, its EIP-712 message for eth-account)."""
    cls = draw(st.sampled_from(classes))
    nonce, nonce_raw = draw(nonces())
    if cls is OrderIntent:
        symbol, strategy = draw(symbols), draw(strategy_names)
        (side, side_number), (order_type, type_number) = draw(sides), draw(order_types)
        (amount, a), (price, p), (stop, s) = draw(amounts()), draw(amounts()), draw(amounts())
        symbol_arg = ProductSymbol(symbol) if draw(st.booleans()) else symbol
        intent = OrderIntent(symbol_arg, strategy, side, order_type, nonce, amount, price, stop,
                             None)
        message = {"symbol": short_text(symbol), "strategy": short_text(strategy),
                   "side": side_number, "orderType": type_number, "nonce": nonce_raw,
                   "amount": a, "price": p, "stopPrice": s}
    elif cls is CancelOrderIntent:
        symbol, order_hash = draw(symbols), draw(st.binary(min_size=25, max_size=25))
        intent = CancelOrderIntent(symbol, hex_text(order_hash, draw), nonce, None)
        message = {"symbol": short_text(symbol), "orderHash": order_hash + bytes(7),
                   "nonce": nonce_raw}
    elif cls is CancelAllIntent:
        symbol, strategy = draw(symbols), draw(strategy_names)
        intent = CancelAllIntent(symbol, strategy, nonce)
        message = {"symbol": short_text(symbol), "strategy": short_text(strategy),
                   "nonce": nonce_raw}
    elif cls is WithdrawIntent:
        strategy, currency = draw(strategy_names), draw(addresses)
        amount, a = draw(amounts())
        intent = WithdrawIntent(strategy, hex_text(currency, draw), amount, nonce)
        message = {"strategyId": short_text(strategy), "currency": "0x" + currency.hex(),
                   "amount": a, "nonce": nonce_raw}
    elif cls is WithdrawZOLIntent:
        amount, a = draw(amounts())
        intent = WithdrawZOLIntent(amount, nonce)
        message = {"amount": a, "nonce": nonce_raw}
    elif cls is InsuranceFundWithdrawIntent:
        currency = draw(addresses)
        amount, a = draw(amounts())
        intent = InsuranceFundWithdrawIntent(hex_text(currency, draw), amount, nonce)
        message = {"currency": "0x" + currency.hex(), "amount": a, "nonce": nonce_raw}
    else:
        flag = draw(st.booleans())
        intent = ProfileUpdateIntent(nonce, flag)
        message = {"payFeesInZol": flag, "nonce": nonce_raw}
    return intent, message


chain_ids = st.integers(0, 2**64 - 1)
secret_keys = st.integers(1, N - 1).map(lambda k: k.to_bytes(32, "big"))


# --- the operator context ----------------------------------------------------------------

@pytest.fixture
def context(operator_context):
    return operator_context


# --- digests -------------------------------------------------------------------------------

@settings(max_examples=300, deadline=None)
@given(intents(), chain_ids, addresses)
def test_digest_matches_eth_account(case, chain_id, contract):
    intent, message = case
    contract_text = "0x" + contract.hex()
    expected = reference_digest(type(intent), message, chain_id, contract_text)
    assert intent.hash_eip712((chain_id, contract_text)) == expected
    assert intent.hash_eip712((chain_id, contract_text.upper()[2:])) == expected


@settings(max_examples=50, deadline=None, suppress_health_check=[HealthCheck.function_scoped_fixture])
@given(case=intents())
def test_digest_without_metadata_uses_the_operator_context(context, case):
    intent, message = case
    chain_id, contract = context
    expected = reference_digest(type(intent), message, chain_id, contract)
    assert intent.hash_eip712() == expected
    assert intent.hash_eip712(None) == expected
    assert intent.hash_eip712((chain_id, contract)) == expected
    assert intent.hash_eip712((chain_id + 1, contract)) != expected


def test_amounts_are_words_of_six_decimal_places():
    nonce = "0x" + "11" * 32
    metadata = (1, "0x" + "22" * 20)
    order = OrderIntent("ETHP", "main", OrderSide.Bid, OrderType.Limit, nonce, 1.5, 2000, 0, None)
    message = {"symbol": short_text("ETHP"), "strategy": short_text("main"), "side": 0,
               "orderType": 0, "nonce": bytes.fromhex("11" * 32), "amount": 1500000,
               "price": 2000000000, "stopPrice": 0}
    assert order.hash_eip712(metadata) == reference_digest(OrderIntent, message, *metadata)
    cases = [("1.0000009", 1000000), ("79228162514264337593543.950335", RECORDED_MAX_SCALED),
             ("1e23", RECORDED_MAX_SCALED), ("0.0000001", 0), (Decimal("2.50"), 2500000)]
    for amount, scaled in cases:
        zol = WithdrawZOLIntent(amount, nonce)
        expected = reference_digest(WithdrawZOLIntent,
                                    {"amount": scaled, "nonce": bytes.fromhex("11" * 32)},
                                    *metadata)
        assert zol.hash_eip712(metadata) == expected, amount


# --- signer recovery ---------------------------------------------------------------------

def sign_intent(intent, message, key, context):
    signed = Account.sign_typed_data(key, full_message=typed_data(type(intent), message,
                                                                  *context))
    return signature_text(signed)


def session_grant(session_key, wallet_key):
    """The wallet's EIP-191 signature of the session key's public key text."""
    x, y = curve.public_key(int.from_bytes(session_key, "big"))
    public = "0x04" + x.to_bytes(32, "big").hex() + y.to_bytes(32, "big").hex()
    assert "0x" + curve.address((x, y)).hex() == Account.from_key(session_key).address.lower()
    return signature_text(Account.sign_message(encode_defunct(text=public), wallet_key))


@settings(max_examples=40, deadline=None, suppress_health_check=[HealthCheck.function_scoped_fixture])
@given(case=intents(), wallet=secret_keys)
def test_the_wallet_that_signed_is_recovered(context, case, wallet):
    intent, message = case
    intent.signature = sign_intent(intent, message, wallet, context)
    digest = reference_digest(type(intent), message, *context)
    assert intent.recover_signer() == (digest, trader_address(Account.from_key(wallet).address))


@settings(max_examples=40, deadline=None, suppress_health_check=[HealthCheck.function_scoped_fixture])
@given(case=intents(SESSION_KEY_INTENTS), wallet=secret_keys, session=secret_keys)
def test_session_key_intents_recover_the_wallet_behind_the_key(context, case, wallet, session):
    intent, message = case
    intent.signature = sign_intent(intent, message, session, context)
    digest = reference_digest(type(intent), message, *context)
    session_address = trader_address(Account.from_key(session).address)
    assert intent.recover_signer() == (digest, session_address)
    intent.session_key_signature = session_grant(session, wallet)
    assert intent.recover_signer() == (digest, trader_address(Account.from_key(wallet).address))
    assert intent.hash_eip712() == digest


def test_session_key_recovery_reports_its_steps(context, caplog):
    order = OrderIntent("ETHP", "main", OrderSide.Bid, OrderType.Limit, "0x" + "06" * 32, 1, 1,
                        0, None)
    message = {"symbol": short_text("ETHP"), "strategy": short_text("main"), "side": 0,
               "orderType": 0, "nonce": b"\x06" * 32, "amount": 10**6, "price": 10**6,
               "stopPrice": 0}
    session, wallet = b"\x23" * 32, b"\x34" * 32
    order.signature = sign_intent(order, message, session, context)
    order.session_key_signature = session_grant(session, wallet)
    with caplog.at_level(5, logger="zol_python"):
        _, signer = order.recover_signer()
    events = [(r.levelno, r.getMessage()) for r in caplog.records if r.name == "zol_python"]
    steps = [(level, text) for level, text in events if not text.startswith("Converted to unscale")]
    assert steps[:2] == [
        (logging.DEBUG, "initial public key recovered from 1CT intent"),
        (logging.DEBUG, "1CT intent was signed by a session key, need to recover the trader "
                        "address still")]
    assert steps[2][0] == 5 and steps[2][1].startswith("Hashing eth prefixes bytes [25, 69, ")
    assert steps[3:] == [(logging.DEBUG, "signer recovered from 1CT intent " + signer)]


def small_r_with_a_point_beyond_the_order():
    """The smallest r whose twin r + N is the x coordinate of a curve point."""
    return next(r for r in range(1, 1000) if curve.lift_x(r + N, 0) is not None)


@settings(max_examples=10, deadline=None, suppress_health_check=[HealthCheck.function_scoped_fixture])
@given(case=intents(), s=st.integers(1, HALF_N), recovery_id=st.sampled_from([2, 3]))
def test_recovery_ids_two_and_three(context, case, s, recovery_id):
    intent, message = case
    digest = reference_digest(type(intent), message, *context)
    r = small_r_with_a_point_beyond_the_order()
    intent.signature = "0x" + (r.to_bytes(32, "big") + s.to_bytes(32, "big")
                               + bytes([27 + recovery_id])).hex()
    key = curve.recover(bytes.fromhex(digest[2:]), r, s, recovery_id)
    assert intent.recover_signer() == (digest, "0x00" + curve.address(key).hex())


@settings(max_examples=10, deadline=None, suppress_health_check=[HealthCheck.function_scoped_fixture])
@given(wallet=secret_keys)
def test_the_model_agrees_with_eth_account(context, wallet):
    # The curve model that checks recovery ids 2 and 3 recovers ids 0 and 1 as wallets sign them.
    order = OrderIntent("ETHP", "main", OrderSide.Ask, OrderType.Market, "0x" + "ab" * 32, 1, 2,
                        0, None)
    digest = bytes.fromhex(order.hash_eip712()[2:])
    signed = Account.unsafe_sign_hash(digest, wallet)
    key = curve.recover(digest, signed.r, signed.s, signed.v - 27)
    assert "0x" + curve.address(key).hex() == Account.from_key(wallet).address.lower()


def signed_profile_update(context, key=b"\x11" * 32):
    update = ProfileUpdateIntent("0x" + "01" * 32, True)
    message = {"payFeesInZol": True, "nonce": b"\x01" * 32}
    update.signature = sign_intent(update, message, key, context)
    return update


def parts(signature):
    raw = bytes.fromhex(signature[2:])
    return int.from_bytes(raw[:32], "big"), int.from_bytes(raw[32:64], "big"), raw[64]


def compose(r, s, v):
    return "0x" + (r.to_bytes(32, "big") + s.to_bytes(32, "big") + bytes([v])).hex()


def no_point_r():
    return next(r for r in range(1, 1000)
                if curve.lift_x(r, 0) is None)


def rejected_signatures(valid):
    r, s, v = parts(valid)
    other_v = 55 - v  # 27 <-> 28
    return [
        ("v 0", compose(r, s, 0), BAD_ID),
        ("v 1", compose(r, s, 1), BAD_ID),
        ("v 26", compose(r, s, 26), BAD_ID),
        ("v 31", compose(r, s, 31), BAD_ID),
        ("v 255", compose(r, s, 255), BAD_ID),
        ("unsigned", "0x" + "00" * 65, BAD_ID),
        ("r is the order", compose(N, s, v), BAD_SIGNATURE),
        ("r above the order", compose(2**256 - 1, s, v), BAD_SIGNATURE),
        ("s is the order", compose(r, N, v), BAD_SIGNATURE),
        ("s above the order", compose(r, 2**256 - 1, v), BAD_SIGNATURE),
        ("mirrored high s", compose(r, N - s, other_v), EIP2),
        ("s one above half", compose(r, HALF_N + 1, v), EIP2),
        ("r zero", compose(0, s, v), BAD_SIGNATURE),
        ("s zero", compose(r, 0, v), BAD_SIGNATURE),
        ("r names no point", compose(no_point_r(), s, 27), BAD_SIGNATURE),
        ("id 2 beyond the field", compose(r, s, 29), BAD_SIGNATURE),
    ]


def test_rejected_signatures(context):
    valid = signed_profile_update(context).signature
    r, s, v = parts(valid)
    assert r >= curve.P - N, "the sample r must leave no twin below the field prime"
    for label, signature, message in rejected_signatures(valid):
        update = signed_profile_update(context)
        update.signature = signature
        with pytest.raises(ZolCommonError) as failure:
            update.recover_signer()
        assert str(failure.value) == message, label


def test_rejected_session_key_signatures(context):
    order = OrderIntent("ETHP", "main", OrderSide.Bid, OrderType.Limit, "0x" + "05" * 32, 1, 1,
                        0, None)
    message = {"symbol": short_text("ETHP"), "strategy": short_text("main"), "side": 0,
               "orderType": 0, "nonce": b"\x05" * 32, "amount": 10**6, "price": 10**6,
               "stopPrice": 0}
    session, wallet = b"\x22" * 32, b"\x33" * 32
    order.signature = sign_intent(order, message, session, context)
    grant = session_grant(session, wallet)
    for label, signature, expected in rejected_signatures(grant):
        order.session_key_signature = signature
        with pytest.raises(ZolCommonError) as failure:
            order.recover_signer()
        assert str(failure.value) == expected, label


def test_half_the_order_is_still_low_s(context):
    update = signed_profile_update(context)
    r, _, v = parts(update.signature)
    update.signature = compose(r, HALF_N, v)
    digest, signer = update.recover_signer()
    key = curve.recover(bytes.fromhex(digest[2:]), r, HALF_N, v - 27)
    assert signer == "0x00" + curve.address(key).hex()


def test_recovered_signer_text(context):
    update = signed_profile_update(context)
    digest, signer = update.recover_signer()
    assert len(digest) == 66 and digest == digest.lower() and digest.startswith("0x")
    assert signer == trader_address(Account.from_key(b"\x11" * 32).address)
    assert signer.startswith("0x00") and len(signer) == 44


BAD_HEX = [
    ("0x" + "ab" * 64 + "a", "Error parsing string into struct: OddLength"),
    ("0x" + "ab" * 64 + "ag", "Error parsing string into struct: InvalidHexCharacter { c: 'g', index: 129 }"),
    ("zz" + "ab" * 64, "Error parsing string into struct: InvalidHexCharacter { c: 'z', index: 0 }"),
]


def test_malformed_signature_texts_are_rejected():
    update = ProfileUpdateIntent("0x" + "01" * 32, False)
    before = update.signature
    for text, message in BAD_HEX:
        with pytest.raises(ZolCommonError) as failure:
            update.signature = text
        assert str(failure.value) == message
        with pytest.raises(ZolCommonError) as failure:
            ProfileUpdateIntent("0x" + "01" * 32, False, text)
        assert str(failure.value) == message
        assert update.signature == before
    order = OrderIntent("ETHP", "main", OrderSide.Bid, OrderType.Limit, "0x" + "05" * 32, 1, 1,
                        0, None)
    for text, message in BAD_HEX:
        with pytest.raises(ZolCommonError) as failure:
            order.session_key_signature = text
        assert str(failure.value) == message
        assert order.session_key_signature is None


@pytest.mark.parametrize("length", [0, 64, 66])
def test_signatures_of_the_wrong_length_are_internal_failures(length):
    update = ProfileUpdateIntent("0x" + "01" * 32, False)
    with pytest.raises(InternalError) as failure:
        update.signature = "0x" + "ab" * length
    assert "Expected exactly 65 bytes" in str(failure.value)
    assert update.signature == "0x" + "00" * 65


# --- the order hash ------------------------------------------------------------------------

def order_hash_of(address, digest):
    return "0x" + keccak256(bytes.fromhex(address[2:]) + bytes.fromhex(digest[2:]))[:25].hex()


@settings(max_examples=25, deadline=None, suppress_health_check=[HealthCheck.function_scoped_fixture])
@given(case=intents((OrderIntent,)), wallet=secret_keys, session=secret_keys)
def test_order_hash_names_the_key_that_signed_the_order(context, case, wallet, session):
    order, message = case
    digest = reference_digest(OrderIntent, message, *context)
    order.signature = sign_intent(order, message, wallet, context)
    assert order.hash() == order_hash_of(Account.from_key(wallet).address, digest)
    # Through a session key the order hash is built from the session key's address.
    order.signature = sign_intent(order, message, session, context)
    order.session_key_signature = session_grant(session, wallet)
    assert order.hash() == order_hash_of(Account.from_key(session).address, digest)
    assert order.recover_signer()[1] == trader_address(Account.from_key(wallet).address)


def test_a_cancellation_names_its_order_by_the_order_hash(context):
    order = OrderIntent("BTCP", "main", OrderSide.Ask, OrderType.StopLimit, "0x" + "07" * 32,
                        "0.25", "64000.5", "63000", None)
    order_message = {"symbol": short_text("BTCP"), "strategy": short_text("main"), "side": 1,
                     "orderType": 2, "nonce": b"\x07" * 32, "amount": 250000,
                     "price": 64000500000, "stopPrice": 63000000000}
    order.signature = sign_intent(order, order_message, b"\x44" * 32, context)
    order_hash = order.hash()
    cancel = CancelOrderIntent("BTCP", order_hash, "0x" + "07" * 32, None)
    assert cancel.order_hash == order_hash
    message = {"symbol": short_text("BTCP"), "orderHash": bytes.fromhex(order_hash[2:]) + bytes(7),
               "nonce": b"\x07" * 32}
    assert cancel.hash_eip712() == reference_digest(CancelOrderIntent, message, *context)


def test_changing_the_signature_changes_only_the_order_hash(context):
    order = OrderIntent("ETHP", "main", OrderSide.Bid, OrderType.Limit, "0x" + "09" * 32, 1, 1,
                        0, None)
    message = {"symbol": short_text("ETHP"), "strategy": short_text("main"), "side": 0,
               "orderType": 0, "nonce": b"\x09" * 32, "amount": 10**6, "price": 10**6,
               "stopPrice": 0}
    order.signature = sign_intent(order, message, b"\x51" * 32, context)
    digest, first_json, first_hash = order.hash_eip712(), order.json, order.hash()
    order.signature = sign_intent(order, message, b"\x52" * 32, context)
    assert order.hash_eip712() == digest
    assert order.hash() != first_hash
    second_json = order.json
    assert second_json["c"]["signature"] == order.signature
    first_json["c"].pop("signature")
    second_json["c"].pop("signature")
    assert first_json == second_json


def test_unsigned_intents_do_not_recover(context):
    update = ProfileUpdateIntent("0x" + "01" * 32, True)
    assert update.signature == "0x" + "00" * 65
    with pytest.raises(ZolCommonError) as failure:
        update.recover_signer()
    assert str(failure.value) == BAD_ID
    order = OrderIntent("ETHP", "main", OrderSide.Bid, OrderType.Limit, "0x" + "01" * 32, 1, 1,
                        0, None)
    with pytest.raises(ZolCommonError) as failure:
        order.hash()
    assert str(failure.value) == BAD_ID


# --- message metadata -----------------------------------------------------------------------

@pytest.mark.parametrize("contract, message", [
    ("0x" + "ab" * 19, "Invalid input length"),
    ("0x" + "ab" * 21, "Invalid input length"),
    ("", "Invalid input length"),
    ("0x" + "ab" * 19 + "ag", "Invalid character 'g' at position 39"),
    ("xx" + "ab" * 19, "Invalid character 'x' at position 0"),
])
def test_malformed_metadata_contracts(contract, message):
    update = ProfileUpdateIntent("0x" + "01" * 32, True)
    with pytest.raises(ZolCommonError) as failure:
        update.hash_eip712((1, contract))
    assert str(failure.value) == message


@pytest.mark.parametrize("metadata", [
    (1,), (1, "0x" + "00" * 20, 3), [1, "0x" + "00" * 20], ("1", "0x" + "00" * 20),
    (1, b"\x00" * 20), 1, "0x" + "00" * 20,
])
def test_metadata_of_the_wrong_shape(metadata):
    update = ProfileUpdateIntent("0x" + "01" * 32, True)
    with pytest.raises(TypeError) as failure:
        update.hash_eip712(metadata)
    assert "message_metadata" in str(failure.value)


@pytest.mark.parametrize("chain_id", [-1, 2**64])
def test_metadata_chain_ids_out_of_range(chain_id):
    update = ProfileUpdateIntent("0x" + "01" * 32, True)
    with pytest.raises(OverflowError):
        update.hash_eip712((chain_id, "0x" + "00" * 20))


def test_negative_amounts_cannot_be_hashed():
    nonce = "0x" + "01" * 32
    metadata = (1, "0x" + "00" * 20)
    cases = [
        (OrderIntent("ETHP", "a", OrderSide.Bid, OrderType.Limit, nonce, "-1.5", 1, 0, None),
         "-1.5"),
        (OrderIntent("ETHP", "a", OrderSide.Bid, OrderType.Limit, nonce, 1, "-2", 0, None), "-2"),
        (OrderIntent("ETHP", "a", OrderSide.Bid, OrderType.Limit, nonce, 1, 2, "-0.000001", None),
         "-0.000001"),
        (WithdrawIntent("a", "0x" + "00" * 20, -3, nonce), "-3"),
        (WithdrawZOLIntent("-0.5", nonce), "-0.5"),
        (InsuranceFundWithdrawIntent("0x" + "00" * 20, Decimal("-7.25"), nonce), "-7.25"),
    ]
    for intent, text in cases:
        with pytest.raises(InternalError) as failure:
            intent.hash_eip712(metadata)
        assert str(failure.value) == "Negatives don't scale into unsigned: " + text


# --- construction, properties, json and repr ------------------------------------------------

NONCE = "0x" + "".join(f"{i:02x}" for i in range(32, 64))
ZERO_SIGNATURE = "0x" + "00" * 65
SIG_A = "0x" + "aa" * 64 + "1b"
SIG_B = "0x" + "bb" * 64 + "1c"
CURRENCY = "0x" + "0b" * 20
ORDER_HASH = "0x" + "".join(f"{i:02x}" for i in range(1, 26))


def sample_intents():
    """Each intent with the Python value of every property and its json."""
    order = OrderIntent(ProductSymbol("ETHFH"), "main", OrderSide.Ask, OrderType.PostOnlyLimit,
                        NONCE.upper().replace("0X", "0x"), "1.2345678", 2000, 0.5, SIG_A, SIG_B)
    return [
        (order,
         {"symbol": ProductSymbol("ETHFH"), "strategy": "main", "side": OrderSide.Ask,
          "order_type": OrderType.PostOnlyLimit, "nonce": NONCE, "amount": Decimal("1.234567"),
          "price": Decimal(2000), "stop_price": Decimal("0.5"), "session_key_signature": SIG_A,
          "signature": SIG_B},
         {"t": "Order", "c": {"symbol": "ETHFH", "strategy": "main", "side": "Ask",
                              "orderType": 3, "nonce": NONCE, "amount": "1.234567",
                              "price": "2000", "stopPrice": "0.5", "sessionKeySignature": SIG_A,
                              "signature": SIG_B}}),
        (CancelOrderIntent("BTCP", ORDER_HASH, NONCE, None),
         {"symbol": ProductSymbol("BTCP"), "order_hash": ORDER_HASH, "nonce": NONCE,
          "session_key_signature": None, "signature": ZERO_SIGNATURE},
         {"t": "CancelOrder", "c": {"symbol": "BTCP", "orderHash": ORDER_HASH, "nonce": NONCE,
                                    "sessionKeySignature": None, "signature": ZERO_SIGNATURE}}),
        (CancelAllIntent("ETHP", "stratégie", NONCE, SIG_A),
         {"symbol": ProductSymbol("ETHP"), "strategy": "stratégie", "nonce": NONCE,
          "signature": SIG_A},
         {"t": "CancelAll", "c": {"symbol": "ETHP", "strategy": "stratégie", "nonce": NONCE,
                                  "signature": SIG_A}}),
        (WithdrawIntent("main", CURRENCY.upper().replace("0X", ""), Decimal("10.5000001"), NONCE),
         {"strategy_id": "main", "currency": CURRENCY, "amount": Decimal("10.5"),
          "nonce": NONCE, "signature": ZERO_SIGNATURE},
         {"t": "Withdraw", "c": {"strategyId": "main", "currency": CURRENCY, "amount": "10.5",
                                 "nonce": NONCE, "signature": ZERO_SIGNATURE}}),
        (WithdrawZOLIntent("5.000", NONCE, None),
         {"amount": Decimal(5), "nonce": NONCE, "signature": ZERO_SIGNATURE},
         {"t": "WithdrawZOL", "c": {"amount": "5", "nonce": NONCE,
                                    "signature": ZERO_SIGNATURE}}),
        (InsuranceFundWithdrawIntent(CURRENCY, 100, NONCE, SIG_B),
         {"currency": CURRENCY, "amount": Decimal(100), "nonce": NONCE, "signature": SIG_B},
         {"t": "InsuranceFundWithdraw", "c": {"currency": CURRENCY, "amount": "100",
                                              "nonce": NONCE, "signature": SIG_B}}),
        (ProfileUpdateIntent(NONCE, True),
         {"nonce": NONCE, "pay_fees_in_zol": True, "signature": ZERO_SIGNATURE},
         {"t": "ProfileUpdate", "c": {"nonce": NONCE, "payFeesInZol": True,
                                      "signature": ZERO_SIGNATURE}}),
    ]


def test_properties_and_json():
    for intent, properties, json in sample_intents():
        for name, expected in properties.items():
            value = getattr(intent, name)
            assert type(value) is type(expected), (type(intent).__name__, name)
            assert value == expected, (type(intent).__name__, name)
        assert intent.json == json
        assert type(intent.json["c"].get("orderType", 0)) is int


def test_only_signatures_are_writable():
    for intent, properties, _ in sample_intents():
        for name in properties:
            if name in ("signature", "session_key_signature"):
                continue
            with pytest.raises(AttributeError):
                setattr(intent, name, properties[name])
        for name in ("signature", "session_key_signature"):
            if name not in properties:
                continue
            setattr(intent, name, SIG_A)
            assert getattr(intent, name) == SIG_A
            with pytest.raises(AttributeError) as failure:
                delattr(intent, name)
            assert str(failure.value) == "can't delete attribute"
        if "session_key_signature" in properties:
            intent.session_key_signature = None
            assert intent.session_key_signature is None
            assert intent.json["c"]["sessionKeySignature"] is None


def test_property_reads_are_copies():
    order = sample_intents()[0][0]
    amount = order.amount
    assert amount is not order.amount and order.symbol is not order.symbol


def test_debug_forms():
    order, cancel, _, _, _, _, update = (i for i, _, _ in sample_intents())
    nonce = "Hash(" + NONCE + ")"
    assert repr(order) == (
        'OrderIntent { symbol: ProductSymbol("ETHFH"), strategy: StrategyId("main"), side: Ask, '
        "order_type: Limit { post_only: true }, nonce: " + nonce + ", "
        "amount: UnscaledI128(1.234567), price: UnscaledI128(2000), "
        "stop_price: UnscaledI128(0.5), "
        'session_key_signature: Some(Signature("' + SIG_A + '")), '
        'signature: Signature("' + SIG_B + '") }')
    assert repr(cancel) == (
        'CancelOrderIntent { symbol: ProductSymbol("BTCP"), order_hash: Bytes25(['
        + ", ".join(str(i) for i in range(1, 26)) + "]), nonce: " + nonce
        + ', session_key_signature: None, signature: Signature("' + ZERO_SIGNATURE + '") }')
    assert repr(update) == ("ProfileUpdate { nonce: " + nonce + ", pay_fees_in_zol: true, "
                            'signature: Signature("' + ZERO_SIGNATURE + '") }')


SIGNATURES = [
    (OrderIntent, "(symbol, strategy, side, order_type, nonce, amount, price, stop_price, "
                  "session_key_signature, signature=None)"),
    (CancelOrderIntent, "(symbol, order_hash, nonce, session_key_signature, signature=None)"),
    (CancelAllIntent, "(symbol, strategy, nonce, signature=None)"),
    (WithdrawIntent, "(strategy_id, currency, amount, nonce, signature=None)"),
    (WithdrawZOLIntent, "(amount, nonce, signature=None)"),
    (InsuranceFundWithdrawIntent, "(currency, amount, nonce, signature=None)"),
    (ProfileUpdateIntent, "(nonce, pay_fees_in_zol, signature=None)"),
]


@pytest.mark.parametrize("cls, signature", SIGNATURES)
def test_class_surface(cls, signature):
    assert cls.__text_signature__ == signature
    assert cls.__module__ == "zol_python.common.requests.intents"
    assert cls.hash_eip712.__text_signature__ == "($self, message_metadata=None)"
    assert cls.recover_signer.__text_signature__ == "($self)"
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})
    assert not hasattr(cls, "__deepcopy__")


def test_intents_compare_by_identity():
    first, second = ProfileUpdateIntent(NONCE, True), ProfileUpdateIntent(NONCE, True)
    assert first == first and first != second and not (first == second)


def test_docstrings():
    assert OrderIntent.__doc__.startswith(
        "Order intents are meta-transactions signed by traders Ethereum wallets and submitted "
        "to operators.")
    assert CancelAllIntent.__doc__.startswith("Batch cancel all orders for a given strategy")
    assert OrderIntent.symbol.__doc__ == "Symbol of the market"
    assert OrderIntent.order_type.__doc__ == "0-Limit, 1-Market, 2-Stop-Limit"


def test_module_members():
    intents = zol_python.common.requests.intents
    assert intents.__all__ == ["OrderIntent", "CancelOrderIntent", "CancelAllIntent",
                               "ProfileUpdateIntent", "WithdrawIntent", "WithdrawZOLIntent",
                               "InsuranceFundWithdrawIntent"]
    assert zol_python.common.enums.__all__[:2] == ["OrderSide", "OrderType"]


# --- argument conversion -------------------------------------------------------------------

def order_args(**changes):
    args = {"symbol": "ETHP", "strategy": "main", "side": OrderSide.Bid,
            "order_type": OrderType.Limit, "nonce": NONCE, "amount": 1, "price": 1,
            "stop_price": 0, "session_key_signature": None}
    args.update(changes)
    return args


@pytest.mark.parametrize("changes, error, message", [
    ({"nonce": "0x" + "ab" * 31}, ZolCommonError, "Invalid input length"),
    ({"nonce": "0x" + "ab" * 31 + "zz"}, ZolCommonError, "Invalid character 'z' at position 62"),
    ({"strategy": "x" * 32}, ZolCommonError,
     "Bytes32 has 31 utf8 bytes prefixed with 1 length byte"),
    ({"symbol": "ethp"}, ZolCommonError,
     "Error parsing string into struct: Expected a character representing the product type"),
    ({"amount": "1,5"}, TypeError, "argument 'amount': Invalid value for decimal"),
])
def test_rejected_order_arguments(changes, error, message):
    with pytest.raises(error) as failure:
        OrderIntent(**order_args(**changes))
    assert str(failure.value) == message


@pytest.mark.parametrize("changes, name", [
    ({"side": 0}, "side"), ({"side": "Bid"}, "side"), ({"order_type": 0}, "order_type"),
    ({"strategy": b"main"}, "strategy"), ({"nonce": None}, "nonce"),
    ({"session_key_signature": 5}, "session_key_signature"),
])
def test_wrongly_typed_order_arguments(changes, name):
    with pytest.raises(TypeError) as failure:
        OrderIntent(**order_args(**changes))
    assert str(failure.value).startswith(f"argument '{name}': ")


def test_session_key_signature_is_required():
    args = order_args()
    del args["session_key_signature"]
    with pytest.raises(TypeError):
        OrderIntent(**args)


@pytest.mark.parametrize("build, message", [
    (lambda: CancelOrderIntent("ETHP", "0x" + "ab" * 24, NONCE, None), "Expected exactly 25 bytes"),
    (lambda: CancelOrderIntent("ETHP", "0x" + "ab" * 25 + "0", NONCE, None),
     "Error parsing string into struct: OddLength"),
    (lambda: WithdrawIntent("main", "0x" + "ab" * 19, 1, NONCE), "Invalid input length"),
    (lambda: InsuranceFundWithdrawIntent("0x" + "ab" * 19 + "ag", 1, NONCE),
     "Invalid character 'g' at position 39"),
])
def test_rejected_byte_values(build, message):
    with pytest.raises(ZolCommonError) as failure:
        build()
    assert str(failure.value) == message


def test_pay_fees_in_zol_takes_only_a_bool():
    with pytest.raises(TypeError) as failure:
        ProfileUpdateIntent(NONCE, 1)
    assert str(failure.value).startswith("argument 'pay_fees_in_zol': ")


# --- OrderType -------------------------------------------------------------------------------

def test_order_type():
    variants = [("Limit", "Limit { post_only: false }"), ("Market", "Market"),
                ("StopLimit", "StopLimit"), ("PostOnlyLimit", "Limit { post_only: true }")]
    values = [getattr(OrderType, name) for name, _ in variants]
    for (name, debug), value in zip(variants, values):
        assert type(value) is OrderType
        assert repr(value) == debug
        assert value == getattr(OrderType, name)
        assert [value == other for other in values].count(True) == 1
    assert OrderType.Limit != OrderType.PostOnlyLimit
    assert (OrderType.Limit == 0) is False and OrderType.Limit != 0
    with pytest.raises(TypeError):
        int(OrderType.Market)
    with pytest.raises(TypeError) as failure:
        OrderType()
    assert str(failure.value) == "No constructor defined"
    with pytest.raises(TypeError):
        hash(OrderType.Market)
    assert OrderType.__module__ == "zol_python.common.enums"

"""Leak families of zol_python.common.requests.intents."""
from leak_families.registry import family, raises, read_properties

# A signature every digest recovers a key from, with no signing library: r is
# the x coordinate of the curve's generator, s is 1 (low s), v is 27.
GENERATOR_X = "79be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798"
SIGNATURE = "0x" + GENERATOR_X + "00" * 31 + "01" + "1b"
# The generator itself, as a session key's uncompressed public key.
GENERATOR_Y = "483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8"
PUBLIC_KEY = bytes.fromhex("04" + GENERATOR_X + GENERATOR_Y)


@family(cost=8)
def intents():
    from zol_python.common import ProductSymbol, ZolCommonError
    from zol_python.common.enums import OrderSide, OrderType
    from zol_python.common.requests.intents import (CancelAllIntent, CancelOrderIntent,
                                                    InsuranceFundWithdrawIntent, OrderIntent,
                                                    ProfileUpdateIntent, WithdrawIntent,
                                                    WithdrawZOLIntent)

    nonce, currency, order_hash = "0x" + "01" * 32, "0x" + "0b" * 20, "0x" + "02" * 25
    symbol, text, strategy, amount = ProductSymbol("ETHFH"), "BTCP", "main", "1.2345678"
    bid, limit, signature = OrderSide.Bid, OrderType.Limit, SIGNATURE
    metadata = (1, "0x" + "00" * 20)  # chain id, contract

    def order(**changes):
        arguments = dict(symbol=symbol, strategy=strategy, side=bid, order_type=limit,
                         nonce=nonce, amount=amount, price=2000, stop_price=0.5,
                         session_key_signature=None, signature=signature)
        return OrderIntent(**(arguments | changes))

    signed = [order(), order(session_key_signature=signature),
              CancelOrderIntent(text, order_hash, nonce, signature, signature),
              CancelAllIntent(text, strategy, nonce, signature),
              ProfileUpdateIntent(nonce, True, signature),
              WithdrawIntent(strategy, currency, amount, nonce, signature),
              WithdrawZOLIntent(amount, nonce, signature),
              InsuranceFundWithdrawIntent(currency, amount, nonce, signature)]
    unsigned, cancel = order(signature=None), signed[2]
    negative = WithdrawZOLIntent("-0.5", nonce)
    odd_hex, short_signature = "0x" + "ab" * 64 + "a", "0x" + "ab" * 64
    bad_contract, wrong_shape, chain_too_big = (1, "0x" + "ab" * 19), (1,), (2**64, currency)
    order_arguments = (symbol, strategy, bid, limit, nonce, amount, 2000, 0.5, None)
    public_key, key_hex = PUBLIC_KEY, "0x" + PUBLIC_KEY.hex()
    off_curve = PUBLIC_KEY[:-1] + bytes([PUBLIC_KEY[-1] ^ 1])
    documents = [(type(intent), intent.json) for intent in signed]
    unknown_tag = {"t": "Foo", "c": {}}
    bad_amount = {"t": "WithdrawZOL", "c": documents[6][1]["c"] | {"amount": "x"}}
    not_plain = {"t": "WithdrawZOL", "c": documents[6][1]["c"] | {"amount": [1, {2: 3}]}}

    def one_round():
        OrderIntent(*order_arguments), CancelOrderIntent(text, order_hash, nonce, None)
        CancelAllIntent(text, strategy, nonce), ProfileUpdateIntent(nonce, False, None)
        WithdrawIntent(strategy, currency, amount, nonce), WithdrawZOLIntent(amount, nonce)
        InsuranceFundWithdrawIntent(currency, amount, nonce)
        for intent in signed:
            intent.hash_eip712(), intent.hash_eip712(metadata), intent.recover_signer()
            intent.typed_data(), intent.typed_data(metadata)
            repr(intent)
        read_properties(*signed)
        for cls, document in documents:
            cls.from_json(document)
        raises(ZolCommonError, OrderIntent.from_json, unknown_tag)
        raises(ZolCommonError, WithdrawZOLIntent.from_json, bad_amount)
        raises(ZolCommonError, WithdrawZOLIntent.from_json, not_plain)
        raises(TypeError, ProfileUpdateIntent.from_json, [])
        signed[0].hash(), signed[1].hash()
        signed[3].signature = signature
        cancel.session_key_signature = None
        cancel.session_key_signature = signature
        raises(ZolCommonError, unsigned.hash)
        raises(ZolCommonError, unsigned.recover_signer)
        raises(ZolCommonError, signed[4].hash_eip712, bad_contract)
        raises(TypeError, signed[4].hash_eip712, wrong_shape)
        raises(OverflowError, signed[4].hash_eip712, chain_too_big)
        raises("InternalError", negative.hash_eip712, metadata)
        raises(ZolCommonError, signed[4].typed_data, bad_contract)
        raises(TypeError, signed[4].typed_data, wrong_shape)
        raises("InternalError", negative.typed_data, metadata)
        OrderIntent.session_key_message(public_key), OrderIntent.session_key_message(key_hex)
        CancelOrderIntent.session_key_message(public_key[1:])
        raises(ZolCommonError, OrderIntent.session_key_message, public_key[2:])
        raises(ZolCommonError, OrderIntent.session_key_message, odd_hex)
        raises(ZolCommonError, CancelOrderIntent.session_key_message, off_curve)
        raises(TypeError, CancelOrderIntent.session_key_message, None)
        raises(ZolCommonError, setattr, signed[4], "signature", odd_hex)
        raises("InternalError", setattr, signed[4], "signature", short_signature)
        raises(ZolCommonError, setattr, cancel, "session_key_signature", odd_hex)
        raises(AttributeError, delattr, signed[4], "signature")
        raises(AttributeError, setattr, signed[4], "nonce", nonce)
        raises(ZolCommonError, OrderIntent, symbol, strategy, bid, limit, order_hash, amount,
               2000, 0.5, None)
        raises(ZolCommonError, OrderIntent, "ethp", *order_arguments[1:])
        raises(TypeError, OrderIntent, symbol, strategy, 0, *order_arguments[3:])
        raises(TypeError, OrderIntent, *order_arguments[:-1])
        raises(ZolCommonError, CancelOrderIntent, text, nonce, nonce, None)
        raises(ZolCommonError, CancelAllIntent, text, strategy * 8, nonce)
        raises(TypeError, ProfileUpdateIntent, nonce, 1)
        raises(ZolCommonError, WithdrawIntent, strategy, order_hash, amount, nonce)
        raises(TypeError, WithdrawZOLIntent, strategy, nonce)
        raises(ZolCommonError, InsuranceFundWithdrawIntent, currency, amount, odd_hex)

    return one_round, [OrderIntent, CancelOrderIntent, CancelAllIntent, ProfileUpdateIntent,
                       WithdrawIntent, WithdrawZOLIntent, InsuranceFundWithdrawIntent,
                       ZolCommonError, nonce, currency, order_hash, symbol, text, strategy, amount,
                       bid, limit, metadata, signature, unsigned, negative, odd_hex,
                       short_signature, bad_contract, wrong_shape, chain_too_big,
                       order_arguments, public_key, key_hex, off_curve, *signed]

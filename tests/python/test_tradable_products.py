"""TradableProductKey and TradableProductParameters: key bytes and their CBOR
part, hostile payloads, the length limit, order, hash and dictionary form."""
import copy
import struct

import cbor2
import pytest
from hypothesis import example, given, strategies as st

from internal_error import InternalError
from record_hash import python_hash
from zol_python.common import ProductSymbol, ZolCommonError
from zol_python.common.specs import Quarter, SpecsKind
from zol_python.common.state import Item, ItemKind, TradableProductParameters
from zol_python.common.state.keys import SpecsKey, TradableProductKey
from zol_python.h256 import H256

QUARTERS = [Quarter.March, Quarter.June, Quarter.September, Quarter.December]
KINDS = [SpecsKind.SingleNamePerpetual, SpecsKind.IndexFundPerpetual,
         SpecsKind.QuarterlyExpiryFuture, SpecsKind.MarketGateway, SpecsKind.KYC]
KEY_CODES = {0: 0, 1: 2, 2: 4, 3: 1, 4: 3}  # discriminant -> key code
FUTURES = SpecsKey(SpecsKind.QuarterlyExpiryFuture, "ETHF{}")
PERPETUAL = SpecsKey(SpecsKind.SingleNamePerpetual, "ETHP")


def future(quarter, specs=FUTURES):
    return TradableProductKey(specs, TradableProductParameters.QuarterlyExpiryFuture(quarter))


def raw(key):
    return key.encode_key().as_bytes()


def decode(data):
    return TradableProductKey.decode_key(H256.from_bytes(bytes(data).ljust(32, b"\0")))


# --- worked keys -----------------------------------------------------------------

def test_worked_key_bytes():
    assert raw(future(Quarter.March)) == bytes.fromhex(
        "0c 08 04 06 45 54 48 46 7b 7d 05 a2 00 00 01 00") + bytes(16)
    assert raw(TradableProductKey(PERPETUAL)) == bytes.fromhex(
        "0c 06 00 04 45 54 48 50 01 f6") + bytes(22)
    assert raw(TradableProductKey(PERPETUAL, None)) == raw(TradableProductKey(PERPETUAL))


def test_worked_keys_decode_to_themselves():
    for key in [TradableProductKey(PERPETUAL)] + [future(q) for q in QUARTERS]:
        assert TradableProductKey.decode_key(key.encode_key()) == key
        assert Item.decode_key(ItemKind.TradableProduct, key.encode_key()) == key


@pytest.mark.parametrize("quarter", QUARTERS)
def test_cbor_part_is_the_packed_map(quarter):
    data = raw(future(quarter))
    length = data[1]
    c = data[length + 2]
    part = data[length + 3:length + 3 + c]
    assert part == cbor2.dumps({0: 0, 1: int(quarter)})
    assert cbor2.loads(part) == {0: 0, 1: int(quarter)}
    perpetual = raw(TradableProductKey(PERPETUAL))
    assert perpetual[9:10] == cbor2.dumps(None) and perpetual[8] == 1


def test_symbols_of_keys():
    assert [str(future(q).as_product_symbol()) for q in QUARTERS] == [
        "ETHFH", "ETHFM", "ETHFU", "ETHFZ"]
    assert future(Quarter.June).as_product_symbol() == ProductSymbol("ETHFM")
    assert TradableProductKey(PERPETUAL).as_product_symbol() == ProductSymbol("ETHP")
    # Every "{}" stands for the letter; without parameters for nothing.
    assert str(future(Quarter.March, SpecsKey(SpecsKind.QuarterlyExpiryFuture, "{}ETHF{}"))
               .as_product_symbol()) == "HETHFH"
    assert str(TradableProductKey(SpecsKey(SpecsKind.SingleNamePerpetual, "ET{}HP"))
               .as_product_symbol()) == "ETHP"


def test_a_name_that_is_no_symbol_fails_when_the_symbol_is_asked_for():
    key = TradableProductKey(SpecsKey(SpecsKind.MarketGateway, "gateway.example"))
    assert TradableProductKey.decode_key(key.encode_key()) == key
    with pytest.raises(InternalError) as e:
        key.as_product_symbol()
    assert str(e.value) == (
        "Error parsing string into struct: Expected a character representing the product type")


# --- round trips -------------------------------------------------------------------

names = st.text(max_size=12).filter(lambda s: len(s.encode()) <= 22)


@given(kind=st.sampled_from(KINDS), name=names,
       quarter=st.none() | st.sampled_from(QUARTERS))
@example(kind=SpecsKind.KYC, name="é" * 11, quarter=Quarter.December)
def test_keys_round_trip_through_their_bytes(kind, name, quarter):
    specs = SpecsKey(kind, name)
    key = TradableProductKey(specs) if quarter is None else future(quarter, specs)
    data = raw(key)
    encoded_name = name.encode()
    cbor = cbor2.dumps(None if quarter is None else {0: 0, 1: int(quarter)})
    assert data == (bytes([12, 2 + len(encoded_name), KEY_CODES[int(kind)], len(encoded_name)])
                    + encoded_name + bytes([len(cbor)]) + cbor).ljust(32, b"\0")
    assert decode(data) == key
    assert SpecsKey.decode_key(specs.encode_key()) == specs


# --- keys that do not fit are refused --------------------------------------------

@pytest.mark.parametrize("size,with_parameters,fits", [
    (26, False, True), (27, False, False), (28, False, False),
    (22, True, True), (23, True, False), (26, True, False),
])
def test_a_key_that_does_not_fit_is_refused(size, with_parameters, fits):
    name = "A" * (size - 3) + "F{}"
    specs = SpecsKey(SpecsKind.QuarterlyExpiryFuture, name)

    def make():
        return future(Quarter.March, specs) if with_parameters else TradableProductKey(specs)

    if fits:
        key = make()
        assert raw(key)[1 + 1 + 2 + size + 1 + (5 if with_parameters else 1):] == bytes(
            31 - (1 + 2 + size + 1 + (5 if with_parameters else 1)))
        assert TradableProductKey.decode_key(key.encode_key()) == key
    else:
        with pytest.raises(ZolCommonError,
                           match=f"^Specs name {name} is too long for a tradable product key$"):
            make()


def test_listing_a_family_whose_name_does_not_fit_fails():
    import datetime as dt
    fits = SpecsKey(SpecsKind.QuarterlyExpiryFuture, "A" * 19 + "F{}")
    too_long = SpecsKey(SpecsKind.QuarterlyExpiryFuture, "A" * 20 + "F{}")
    t = dt.datetime(2025, 1, 15, tzinfo=dt.timezone.utc)
    assert len(fits.current_tradable_products(t)) == 2
    with pytest.raises(ZolCommonError, match="is too long for a tradable product key$"):
        too_long.current_tradable_products(t)
    # Without parameters the same name fits.
    assert len(SpecsKey(SpecsKind.SingleNamePerpetual, "A" * 20 + "F{}")
               .current_tradable_products(t)) == 1


# --- hostile payloads --------------------------------------------------------------

SPECS = bytes([6, 0, 4]) + b"ETHP"  # L, key code, n, name
SERIALIZATION = "Serialization or deserialization failed: CBOR "

REFUSED_CBOR = [
    # (CBOR part, message after the prefix)
    (b"", "the input ends before an item at byte 0"),
    (cbor2.dumps(None) + cbor2.dumps(None), "1 bytes left after the value at byte 1"),
    (cbor2.dumps({0: 0, 1: 0}) + b"\x00", "1 bytes left after the value at byte 5"),
    (cbor2.dumps({0: 0, 1: 0})[:4], "the input ends before an item at byte 4"),
    (cbor2.dumps({0: 0, 1: 0})[:3], "the input ends before an item at byte 3"),
    (cbor2.dumps({0: 0, 1: 4}), "expected a quarter from 0 to 3 at byte 4"),
    (cbor2.dumps({0: 1, 1: 0}), "expected the variant index 0 at byte 2"),
    (cbor2.dumps(1), "expected null or a map of 2 entries at byte 0"),
    (cbor2.dumps(False), "expected null or a map of 2 entries at byte 0"),
    (cbor2.dumps("March"), "expected null or a map of 2 entries at byte 0"),
    (cbor2.dumps(b"\x00"), "expected null or a map of 2 entries at byte 0"),
    (cbor2.dumps([0, 0]), "expected null or a map of 2 entries at byte 0"),
    (cbor2.dumps(1.5), "expected null or a map of 2 entries at byte 0"),
    (cbor2.dumps({0: 0}), "expected null or a map of 2 entries at byte 0"),
    (b"\xf7", "expected null or a map of 2 entries at byte 0"),  # undefined
    # Only the canonical form is read, so that what is read encodes back to
    # the same bytes: no indefinite lengths, no other key order.
    (b"\xbf\x00\x00\x01\x00\xff", "expected null or a map of 2 entries at byte 0"),
    (cbor2.dumps({1: 0, 0: 0}), 'expected the key 0 or "t" at byte 1'),
    # Lengths that point past the end are refused before anything is read.
    (b"\xa2\x00\x00\x01\x1b" + b"\xff" * 4, "an item runs past the end of the input at byte 4"),
    (b"\x5b" + b"\xff" * 8, "an item runs past the end of the input at byte 0"),
    (b"\x7a\xff\xff\xff\xff", "an item runs past the end of the input at byte 0"),
]


@pytest.mark.parametrize("part,message", REFUSED_CBOR)
def test_cbor_parts_that_are_not_parameters_are_refused(part, message):
    with pytest.raises(ZolCommonError) as e:
        decode(bytes([12]) + SPECS + bytes([len(part)]) + part)
    assert str(e.value) == SERIALIZATION + message


def test_bytes_after_the_cbor_part_are_not_examined():
    data = raw(TradableProductKey(PERPETUAL))[:10] + b"\xff" * 22
    assert decode(data) == TradableProductKey(PERPETUAL)


def test_payload_errors_reported_as_values():
    with pytest.raises(ZolCommonError, match="^Expected a tradable product key, got 9$"):
        TradableProductKey.decode_key(PERPETUAL.encode_key())
    with pytest.raises(ZolCommonError,
                       match=r"^Given size greater than available storage \[0, 29, 69, 84, 72, 80\]$"):
        decode(bytes([12, 6, 0, 29]) + b"ETHP" + b"\x01\xf6")


BROKEN_PAYLOADS = [
    # (payload after the discriminant, the failed condition)
    (bytes([0]), "a specs payload length of at least 2"),
    (bytes([1, 0]), "a specs payload length of at least 2"),
    (bytes([30, 0, 28]) + b"A" * 28, "a specs payload length that leaves room for the CBOR length"),
    (bytes([31]) + b"\xff" * 30, "a specs payload length that leaves room for the CBOR length"),
    (bytes([255]), "a specs payload length that leaves room for the CBOR length"),
    (SPECS + bytes([30, 0xf6]), "a CBOR part within the 31 payload bytes"),
    (SPECS + bytes([24, 0xf6]), "a CBOR part within the 31 payload bytes"),
    (bytes([3, 0, 4]) + b"ETHP\x01\xf6", "a specs key payload as long as its name length"),
]


@pytest.mark.parametrize("payload,condition", BROKEN_PAYLOADS)
def test_lengths_that_point_outside_the_payload_are_broken_invariants(payload, condition):
    with pytest.raises(InternalError) as e:
        decode(bytes([12]) + payload)
    assert str(e.value).startswith("internal invariant failed: " + condition + " (")


def test_an_unknown_key_code_is_a_broken_invariant():
    with pytest.raises(InternalError) as e:
        decode(bytes([12, 6, 5, 4]) + b"ETHP\x01\xf6")
    assert str(e.value) == "Unexpected specs kind discriminant 5"


def valid_payloads():
    return st.builds(
        lambda kind, name, quarter: raw(
            TradableProductKey(SpecsKey(kind, name)) if quarter is None
            else future(quarter, SpecsKey(kind, name)))[1:],
        st.sampled_from(KINDS), names, st.none() | st.sampled_from(QUARTERS))


@st.composite
def mutated_payloads(draw):
    payload = bytearray(draw(valid_payloads()))
    for _ in range(draw(st.integers(1, 3))):
        payload[draw(st.integers(0, 30))] = draw(st.integers(0, 255))
    return bytes(payload)


@given(st.binary(min_size=31, max_size=31) | mutated_payloads())
def test_any_payload_decodes_or_fails_as_documented(payload):
    try:
        key = decode(bytes([12]) + payload)
    except ZolCommonError as e:
        assert str(e).startswith((SERIALIZATION, "Given size greater than available storage ["))
        return
    except InternalError:
        return
    length, n = payload[0], payload[2]
    c = payload[length + 1]
    name = payload[3:3 + n]
    assert key.specs.name == name.decode("utf-8", "replace")
    assert (key.parameters is None) == (c == 1)
    if n == length - 2 and key.specs.name.encode() == name:
        # A payload without slack encodes back to itself up to its CBOR end.
        used = length + 2 + c
        assert raw(key)[1:1 + used] == payload[:used]


# --- the class surface ---------------------------------------------------------------

def test_constructor_and_properties():
    key = future(Quarter.June)
    assert key.specs == FUTURES and key.specs is not key.specs
    assert key.parameters == TradableProductParameters.QuarterlyExpiryFuture(Quarter.June)
    assert TradableProductKey(PERPETUAL).parameters is None
    assert TradableProductKey.__text_signature__ == "(specs, parameters=None)"
    with pytest.raises(TypeError, match="^argument 'specs': 'str' object is not an instance "
                                        "of 'SpecsKey'$"):
        TradableProductKey("ETHP")
    with pytest.raises(TypeError, match="^argument 'parameters': 'Quarter' object is not an "
                                        "instance of 'TradableProductParameters'$"):
        TradableProductKey(FUTURES, Quarter.March)
    with pytest.raises(AttributeError):
        key.specs = PERPETUAL


def test_debug_forms():
    assert repr(future(Quarter.March)) == (
        'TradableProductKey { specs: SpecsKey { kind: QuarterlyExpiryFuture, name: "ETHF{}" }, '
        'parameters: Some(QuarterlyExpiryFuture(March)) }')
    assert repr(TradableProductKey(PERPETUAL)) == (
        'TradableProductKey { specs: SpecsKey { kind: SingleNamePerpetual, name: "ETHP" }, '
        'parameters: None }')
    assert repr(TradableProductParameters.QuarterlyExpiryFuture(Quarter.December)) == (
        "QuarterlyExpiryFuture(December)")


def test_order_specs_then_absent_parameters_then_quarter():
    btc = SpecsKey(SpecsKind.QuarterlyExpiryFuture, "BTCF{}")
    ordered = ([TradableProductKey(PERPETUAL)]
               + [TradableProductKey(btc)] + [future(q, btc) for q in QUARTERS]
               + [TradableProductKey(FUTURES)] + [future(q) for q in QUARTERS])
    assert sorted(reversed(ordered)) == ordered
    assert TradableProductKey(FUTURES) < future(Quarter.March)
    assert not future(Quarter.March) < TradableProductKey(FUTURES)
    with pytest.raises(TypeError):
        future(Quarter.March) <= future(Quarter.June)


def specs_hash_input(specs):
    return struct.pack("<Q", int(specs.kind)) + specs.name.encode() + b"\xff"


def test_record_hashes():
    assert hash(TradableProductKey(PERPETUAL)) == python_hash(
        specs_hash_input(PERPETUAL) + struct.pack("<Q", 0))
    for q in QUARTERS:
        assert hash(future(q)) == python_hash(
            specs_hash_input(FUTURES) + struct.pack("<Q", 1) + bytes([int(q)]))
        assert hash(TradableProductParameters.QuarterlyExpiryFuture(q)) == python_hash(
            bytes([int(q)]))
    assert len({future(q) for q in QUARTERS} | {TradableProductKey(FUTURES)}) == 5


def test_deep_copy():
    key = future(Quarter.September)
    twin = copy.deepcopy(key)
    assert twin == key and twin is not key


# --- TradableProductParameters ---------------------------------------------------

def test_parameters_compare_by_quarter():
    p = [TradableProductParameters.QuarterlyExpiryFuture(q) for q in QUARTERS]
    assert [x.futures_quarter() for x in p] == QUARTERS
    assert p[0] < p[1] < p[2] < p[3] and p[2] == TradableProductParameters.QuarterlyExpiryFuture(
        Quarter.September)
    assert p[0] != p[1] and (p[0] == Quarter.March) is False
    with pytest.raises(TypeError, match="^argument 'quarter': 'int' object is not an instance "
                                        "of 'Quarter'$"):
        TradableProductParameters.QuarterlyExpiryFuture(0)
    with pytest.raises(TypeError, match="^No constructor defined$"):
        TradableProductParameters()


@pytest.mark.parametrize("quarter", QUARTERS)
def test_parameters_from_their_dictionary_form(quarter):
    read = TradableProductParameters.from_dict({"t": "QuarterlyExpiryFuture", "c": str(quarter)})
    assert read == TradableProductParameters.QuarterlyExpiryFuture(quarter)


@pytest.mark.parametrize("ob", [
    {"t": "QuarterlyExpiryFuture"},
    {"c": "March"},
    {"t": "Perpetual", "c": "March"},
    {"t": "QuarterlyExpiryFuture", "c": "march"},
    {"t": "QuarterlyExpiryFuture", "c": 0},
    {"t": 0, "c": "March"},
])
def test_parameters_dictionary_mismatches_are_value_errors(ob):
    with pytest.raises(ValueError):
        TradableProductParameters.from_dict(ob)


def test_parameters_from_dict_wants_a_dict():
    with pytest.raises(TypeError, match="^argument 'ob': "):
        TradableProductParameters.from_dict([("t", "QuarterlyExpiryFuture")])

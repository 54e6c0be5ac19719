"""zol_python.common.state.keys: the verified-state key classes."""
import copy
import struct

import pytest
from Crypto.Hash import keccak
from hypothesis import given, strategies as st

from record_hash import fixed, python_hash
from zol_python.common import ProductSymbol, ZolCommonError
from zol_python.common.state.keys import (BookOrderKey, EpochMetadataKey,
                                          InsuranceFundContributionKey, InsuranceFundKey,
                                          PositionKey, PriceKey, SignerKey, StatsKey,
                                          StrategyKey, TraderKey)
from zol_python.h256 import H256

TRADER = "0x00" + "aa" * 20
OTHER_TRADER = "0x00" + "bb" * 20
MAIN = "0x2576ebd1"
ORDER_HASH = "0x" + "".join(f"{i:02x}" for i in range(25))


def raw(key):
    return key.encode_key().as_bytes()


def h256(data):
    return H256.from_bytes(bytes(data))


def sample_keys():
    return [
        TraderKey(TRADER),
        StrategyKey(TRADER, MAIN),
        PositionKey(TRADER, MAIN, "ETHFH"),
        BookOrderKey("BTCP", ORDER_HASH),
        PriceKey(ProductSymbol("ETHP"), ORDER_HASH),
        InsuranceFundKey(),
        StatsKey(TRADER),
        SignerKey(TRADER),
        InsuranceFundContributionKey(TRADER),
        EpochMetadataKey(7),
    ]


# --- worked byte examples -----------------------------------------------------

def test_trader_and_strategy_key_bytes():
    assert raw(TraderKey(TRADER)) == bytes([1, 0]) + b"\xaa" * 20 + bytes(10)
    assert raw(StrategyKey(TRADER, MAIN)) == (
        bytes([2, 0]) + b"\xaa" * 20 + bytes.fromhex("2576ebd1") + bytes(6))


def test_strategy_id_hash_of_main_and_empty():
    assert StrategyKey.generate_strategy_id_hash("main") == "0x2576ebd1"
    assert StrategyKey.generate_strategy_id_hash("") == "0x290decd9"
    # Independent reference: Keccak-256 of the 32-byte short text.
    name = "stratégie".encode()
    short_text = bytes([len(name)]) + name + bytes(31 - len(name))
    expected = keccak.new(digest_bits=256, data=short_text).hexdigest()[:8]
    assert StrategyKey.generate_strategy_id_hash("stratégie") == "0x" + expected


def test_strategy_id_length_limit():
    assert StrategyKey.generate_strategy_id_hash("n" * 31).startswith("0x")
    with pytest.raises(ZolCommonError) as e:
        StrategyKey.generate_strategy_id_hash("n" * 32)
    assert str(e.value) == "Bytes32 has 31 utf8 bytes prefixed with 1 length byte"


def test_epoch_metadata_key_bytes():
    assert raw(EpochMetadataKey(1)) == bytes.fromhex("0b0000000000000001") + bytes(23)
    top = EpochMetadataKey(2**64 - 1)
    assert EpochMetadataKey.decode_key(top.encode_key()) == top


def test_layouts_of_symbol_keys():
    position = raw(PositionKey(TRADER, MAIN, "ETHFH"))
    assert position[0] == 3
    assert position[1:7] == bytes.fromhex("852203004800")
    assert position[7:28] == bytes([0]) + b"\xaa" * 20
    assert position[28:] == bytes.fromhex("2576ebd1")
    book = raw(BookOrderKey("BTCP", ORDER_HASH))
    assert book[:7] == bytes.fromhex("04820e08000000")
    assert book[7:] == bytes(range(25))
    fund = raw(InsuranceFundKey())
    assert fund == bytes([6]) + b"OrganicInsuranceFund" + bytes(11)


# --- round trips and decoding -------------------------------------------------

@pytest.mark.parametrize("key", sample_keys(), ids=lambda k: type(k).__name__)
def test_decode_of_encode_is_the_key(key):
    decoded = type(key).decode_key(key.encode_key())
    assert decoded == key
    assert decoded is not key
    assert raw(decoded) == raw(key)


DECODE_FAILURES = [
    (TraderKey, raw(StatsKey(TRADER)), "Expected discriminant 1, got 7"),
    (StatsKey, raw(TraderKey(TRADER)), "Expected a stats key, got 1"),
    (TraderKey, raw(TraderKey(TRADER))[:31] + b"\x01",
     "Expected only zeroes to remain after extracting the trader address"),
    (StrategyKey, raw(StrategyKey(TRADER, MAIN))[:26] + b"\x01" + bytes(5),
     "Expected only zeroes to remain after extracting the trader address"),
    (StrategyKey, raw(TraderKey(TRADER)), "Expected a strategy key, got 1"),
    (SignerKey, raw(TraderKey(TRADER)), "Expected discriminant 8, got 1"),
    (InsuranceFundContributionKey, bytes(32), "Expected discriminant 10, got 0"),
    (PositionKey, bytes([4]) + bytes(31), "Expected a position key, got 4"),
    (BookOrderKey, bytes([5]) + bytes(31), "Expected a book order key, got 5"),
    (PriceKey, bytes([4]) + bytes(31), "Expected a price key, got 4"),
    (InsuranceFundKey, bytes([7]) + bytes(31), "Expected an insurance fund key, got 7"),
    (EpochMetadataKey, bytes([1]) + bytes(31), "Expected a EpochMetadata key, got 1"),
    (EpochMetadataKey, bytes([11]) + bytes(8) + b"\x01" + bytes(22),
     "Expected only zeroes to remain after extracting the epoch ID"),
    (PositionKey, bytes([3]) + b"\xff" * 4 + bytes(27),
     "Illegal characters packed in [255, 255, 255, 255] charset=0ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
    (PriceKey, bytes([5, 1]) + bytes(30),
     "Error parsing string into struct: Unknown product kind 65"),
]


@pytest.mark.parametrize("cls,data,message", DECODE_FAILURES)
def test_decoding_failures(cls, data, message):
    with pytest.raises(ZolCommonError) as e:
        cls.decode_key(h256(data))
    assert str(e.value) == message


def test_strategy_hash_bytes_are_not_the_zero_tail():
    data = bytearray(raw(StrategyKey(TRADER, MAIN)))
    data[22] = 0x99
    assert StrategyKey.decode_key(h256(data)).strategy_id_hash == "0x9976ebd1"


def test_any_key_starting_with_six_is_the_insurance_fund():
    assert InsuranceFundKey.decode_key(h256([6] + [0xEE] * 31)) == InsuranceFundKey()


def test_empty_symbol_bytes_are_an_internal_error():
    with pytest.raises(BaseException) as e:
        PositionKey.decode_key(h256([3] + [0] * 31))
    assert not isinstance(e.value, Exception)
    assert "Expected a trailing product char" in str(e.value)


@given(st.binary(min_size=32, max_size=32))
def test_decoding_arbitrary_bytes_never_crashes(data):
    for cls in (TraderKey, StrategyKey, StatsKey, SignerKey, InsuranceFundContributionKey,
                EpochMetadataKey, InsuranceFundKey):
        try:
            key = cls.decode_key(h256(data))
        except ZolCommonError:
            continue
        if cls is not InsuranceFundKey:
            assert raw(key) == data
    for cls in (PositionKey, BookOrderKey, PriceKey):
        try:
            key = cls.decode_key(h256(data))
        except ZolCommonError:
            continue
        except BaseException as e:  # noqa: B036 - empty symbols are an internal error
            assert not isinstance(e, Exception)
            continue
        assert raw(key) == data


def test_decode_key_wants_an_h256():
    with pytest.raises(TypeError) as e:
        TraderKey.decode_key(raw(TraderKey(TRADER)))
    assert str(e.value).startswith("argument 'value': ")


# --- constructors and conversions ---------------------------------------------

CONSTRUCTION_FAILURES = [
    (lambda: TraderKey("0x" + "aa" * 20), ZolCommonError, "Expected exactly 21 bytes"),
    (lambda: StatsKey("0x00" + "aa" * 21), ZolCommonError, "Expected exactly 21 bytes"),
    (lambda: SignerKey("0xzz"), ZolCommonError,
     "Error parsing string into struct: InvalidHexCharacter { c: 'z', index: 0 }"),
    (lambda: InsuranceFundContributionKey("abc"), ZolCommonError,
     "Error parsing string into struct: OddLength"),
    (lambda: StrategyKey(TRADER, "0x2576eb"), ZolCommonError, "Expected exactly 4 bytes"),
    (lambda: BookOrderKey("ETHP", "0x00"), ZolCommonError, "Expected exactly 25 bytes"),
    (lambda: PriceKey("ethp", ORDER_HASH), ZolCommonError,
     "Error parsing string into struct: Expected a character representing the product type"),
    (lambda: PositionKey(TRADER, MAIN, "ETHUSP"), ZolCommonError,
     "Error parsing string into struct: Expected up to 4 ASCII characters for underlying "
     'symbol; got Ok("ETHUS")'),
    (lambda: TraderKey(5), TypeError, "argument 'inner': "),
    (lambda: StrategyKey(TRADER, b"\x00"), TypeError, "argument 'strategy_id_hash': "),
    (lambda: PositionKey(TRADER, MAIN, 5), TypeError, "argument 'symbol': "),
    (lambda: BookOrderKey("ETHP", None), TypeError, "argument 'order_hash': "),
    (lambda: EpochMetadataKey(-1), OverflowError, "out of range integral type conversion"),
    (lambda: EpochMetadataKey(2**64), OverflowError, "out of range integral type conversion"),
    (lambda: EpochMetadataKey("1"), TypeError, "argument 'epoch_id': "),
    (lambda: StrategyKey.generate_strategy_id_hash(1), TypeError, "argument 'strategy_id': "),
    (lambda: StrategyKey(TRADER, MAIN).as_position_key("ETHP"), TypeError, "argument 'symbol': "),
    (lambda: InsuranceFundKey(1), TypeError, ""),
]


@pytest.mark.parametrize("make,error,prefix", CONSTRUCTION_FAILURES)
def test_constructor_argument_failures(make, error, prefix):
    with pytest.raises(error) as e:
        make()
    if error is ZolCommonError:
        assert str(e.value) == prefix
    else:
        assert str(e.value).startswith(prefix)


def test_hex_reader_is_lenient():
    # Upper case, and "0x" anywhere is removed.
    assert TraderKey("0x00" + "AA" * 20) == TraderKey(TRADER)
    assert StrategyKey(TRADER, "25760xebd1").strategy_id_hash == MAIN


def test_properties():
    strategy = StrategyKey(TRADER.upper().replace("0X", "0x"), MAIN)
    assert strategy.trader_address == TRADER
    assert strategy.strategy_id_hash == MAIN
    position = PositionKey(TRADER, MAIN, ProductSymbol("ETHFH"))
    assert isinstance(position.symbol, ProductSymbol)
    assert position.symbol == ProductSymbol("ETHFH")
    assert position.symbol is not position.symbol
    assert BookOrderKey("BTCP", ORDER_HASH).order_hash == ORDER_HASH
    assert PriceKey("BTCP", ORDER_HASH.upper().replace("0X", "0x")).index_price_hash == ORDER_HASH
    assert StatsKey(TRADER).trader == TRADER
    assert EpochMetadataKey(9).epoch_id == 9


def test_keys_are_immutable():
    key = StrategyKey(TRADER, MAIN)
    with pytest.raises(AttributeError):
        key.trader_address = OTHER_TRADER
    with pytest.raises(AttributeError):
        key.anything = 1


def test_conversions_between_keys():
    strategy = StrategyKey(TRADER, MAIN)
    symbol = ProductSymbol("ETHP")
    position = strategy.as_position_key(symbol)
    assert position == PositionKey(TRADER, MAIN, "ETHP")
    assert position.as_strategy_key() == strategy
    assert StatsKey(TRADER).as_trader_key() == TraderKey(TRADER)


# --- repr, equality, order, hash, copies --------------------------------------

def test_debug_forms():
    address = f'TraderAddress("{TRADER}")'
    order_form = "Bytes25([" + ", ".join(str(i) for i in range(25)) + "])"
    assert repr(TraderKey(TRADER)) == f"TraderKey {{ inner: {address} }}"
    assert repr(StrategyKey(TRADER, MAIN)) == (
        f'StrategyKey {{ trader_address: {address}, strategy_id_hash: StrategyIdHash("{MAIN}") }}')
    assert repr(PositionKey(TRADER, MAIN, "ETHP")) == (
        f"PositionKey {{ trader_address: {address}, "
        f'strategy_id_hash: StrategyIdHash("{MAIN}"), symbol: ProductSymbol("ETHP") }}')
    assert repr(BookOrderKey("ETHFH", ORDER_HASH)) == (
        f'BookOrderKey {{ symbol: ProductSymbol("ETHFH"), order_hash: {order_form} }}')
    assert repr(PriceKey("BTCP", ORDER_HASH)) == (
        f'PriceKey {{ symbol: ProductSymbol("BTCP"), index_price_hash: {order_form} }}')
    assert repr(InsuranceFundKey()) == (
        "InsuranceFundKey([79, 114, 103, 97, 110, 105, 99, 73, 110, 115, 117, 114, 97, 110, 99, "
        "101, 70, 117, 110, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0])")
    assert repr(StatsKey(TRADER)) == f"StatsKey {{ trader: {address} }}"
    assert repr(SignerKey(TRADER)) == f"SignerKey {{ inner: SignerAddress({address}) }}"
    assert repr(InsuranceFundContributionKey(TRADER)) == (
        f"InsuranceFundContributionKey {{ inner: InsuranceFundContributorAddress({address}) }}")
    assert repr(EpochMetadataKey(7)) == "EpochMetadataKey { epoch_id: 7 }"


def test_equality_against_foreign_objects():
    key = TraderKey(TRADER)
    assert (key == 5) is False
    assert (key != 5) is True
    assert key != StatsKey(TRADER)
    assert key == TraderKey(TRADER)


def test_order_is_declaration_order():
    low, high = "0x000000ff", "0x01000000"
    assert StrategyKey(TRADER, high) < StrategyKey(OTHER_TRADER, low)
    assert StrategyKey(TRADER, low) < StrategyKey(TRADER, high)  # big-endian hash
    assert StrategyKey(OTHER_TRADER, low) > StrategyKey(TRADER, low)
    assert EpochMetadataKey(2) < EpochMetadataKey(256)
    with pytest.raises(TypeError):
        StrategyKey(TRADER, low) <= StrategyKey(TRADER, high)
    with pytest.raises(TypeError):
        TraderKey(TRADER) < StatsKey(TRADER)


def test_position_keys_sort_by_trader_not_by_encoded_bytes():
    keys = [PositionKey(OTHER_TRADER, MAIN, "AP"), PositionKey(TRADER, MAIN, "ZP")]
    assert sorted(keys)[0].trader_address == TRADER
    # The encoded keys lead with the symbol, so byte order puts "AP" first.
    assert sorted(keys, key=raw)[0].trader_address == OTHER_TRADER


def test_record_hash_inputs():
    trader = bytes([0]) + b"\xaa" * 20
    main = bytes.fromhex("2576ebd1")
    symbol = bytes.fromhex("852203004800")
    cases = [
        (TraderKey(TRADER), fixed(trader)),
        (StrategyKey(TRADER, MAIN), fixed(trader) + fixed(main)),
        (PositionKey(TRADER, MAIN, "ETHFH"), fixed(trader) + fixed(main) + fixed(symbol)),
        (BookOrderKey("ETHFH", ORDER_HASH), fixed(symbol) + fixed(bytes(range(25)))),
        (InsuranceFundKey(), fixed(b"OrganicInsuranceFund" + bytes(11))),
        (SignerKey(TRADER), fixed(trader)),
        (EpochMetadataKey(0x0201), struct.pack("<Q", 0x0201)),
    ]
    for key, hash_input in cases:
        assert hash(key) == python_hash(hash_input), repr(key)
    assert len({TraderKey(TRADER), TraderKey(TRADER), StatsKey(TRADER)}) == 2


@pytest.mark.parametrize("key", sample_keys(), ids=lambda k: type(k).__name__)
def test_deepcopy(key):
    clone = copy.deepcopy(key)
    assert clone == key and clone is not key
    with pytest.raises(TypeError) as e:
        key.__deepcopy__([])
    assert "_memo" in str(e.value)


def test_text_signatures():
    assert StrategyKey.__text_signature__ == "(trader_address, strategy_id_hash)"
    assert PositionKey.__text_signature__ == "(trader_address, strategy_id_hash, symbol)"
    assert InsuranceFundKey.__text_signature__ == "()"
    assert TraderKey.decode_key.__text_signature__ == "($cls, value)"
    assert TraderKey.encode_key.__text_signature__ == "($self)"
    assert StrategyKey.generate_strategy_id_hash.__text_signature__ == "(strategy_id)"
    assert StrategyKey.as_position_key.__text_signature__ == "($self, symbol)"


def test_classes_cannot_be_subclassed():
    with pytest.raises(TypeError):
        type("Sub", (TraderKey,), {})


@given(st.binary(min_size=21, max_size=21), st.binary(min_size=4, max_size=4),
       st.integers(0, 2**64 - 1))
def test_round_trips_of_generated_keys(address, strategy, epoch):
    text = "0x" + address.hex()
    hash_text = "0x" + strategy.hex()
    for key in (TraderKey(text), StrategyKey(text, hash_text), StatsKey(text), SignerKey(text),
                InsuranceFundContributionKey(text), PositionKey(text, hash_text, "ETHFZ"),
                EpochMetadataKey(epoch)):
        assert type(key).decode_key(key.encode_key()) == key


@pytest.mark.parametrize("call", [
    lambda: TraderKey("\ud800"),
    lambda: ProductSymbol("\ud800"),
    lambda: StrategyKey.generate_strategy_id_hash("\ud800"),
    lambda: BookOrderKey("\udfffP", "0x" + "00" * 25),
])
def test_text_without_a_utf8_form_raises_unicode_encode_error(call):
    with pytest.raises(UnicodeEncodeError, match="surrogates not allowed"):
        call()

"""zol_python.common.specs and SpecsKey: specification kinds, keys, and the
typed specifications read from stored texts or built from keywords."""
import copy
import struct

import pytest

from internal_error import InternalError
from record_hash import python_hash
from zol_python.common import ZolCommonError
from zol_python.common.specs import (IndexFundPerpetual, ProductSpecs, QuarterlyExpiryFuture,
                                     SingleNamePerpetual, SpecsKind)
from zol_python.common.state import Item, ItemKind, Specs
from zol_python.common.state.keys import SpecsKey
from zol_python.decimal import Decimal
from zol_python.h256 import H256

KINDS = [
    # (variant, text form, discriminant, key code, has_lifecycle)
    (SpecsKind.SingleNamePerpetual, "SINGLENAMEPERP", 0, 0, False),
    (SpecsKind.IndexFundPerpetual, "INDEXFUNDPERP", 1, 2, False),
    (SpecsKind.QuarterlyExpiryFuture, "QUARTERLYEXPIRYFUTURE", 2, 4, True),
    (SpecsKind.MarketGateway, "GATEWAY", 3, 1, None),
    (SpecsKind.KYC, "KYC", 4, 3, None),
]
FIELDS = ('tick-size 0.1 :max-order-notional 1000000 :max-taker-price-deviation 0.02 '
          ':min-order-size 0.0001')
PERPETUAL_TEXT = f'(SingleNamePerpetual :underlying "ETH" :{FIELDS})'
KEYWORDS = dict(underlying="ETH", tick_size="0.1", max_order_notional=1000000,
                max_taker_price_deviation=Decimal("0.02"), min_order_size=0.0001)
INDEX_TEXT = ('(IndexFundPerpetual :underlying \'("ETH" "BTC" "SOL") :weights \'(0.5 0.5) '
              f':rebalance-interval 86400 :initial-index-price 100 :{FIELDS})')


def read(text, kind):
    return Specs(text).as_product_specs(kind)


# --- SpecsKind ---------------------------------------------------------------------

@pytest.mark.parametrize("kind,text,value,code,lifecycle", KINDS)
def test_specs_kinds(kind, text, value, code, lifecycle):
    assert SpecsKind(text) == kind and int(kind) == value and kind == value
    key = SpecsKey(kind, "x")
    assert raw(key)[2] == code
    assert key.has_lifecycle() is lifecycle


def test_specs_kind_texts_and_reprs():
    assert [repr(k[0]) for k in KINDS] == [
        "SpecsKind.SingleNamePerpetual", "SpecsKind.IndexFundPerpetual",
        "SpecsKind.QuarterlyExpiryFuture", "SpecsKind.MarketGateway", "SpecsKind.KYC"]
    assert SpecsKind("GATEWAY") == SpecsKind.MarketGateway and int(SpecsKind.MarketGateway) == 3
    with pytest.raises(TypeError, match="unhashable"):
        hash(SpecsKind.KYC)


@pytest.mark.parametrize("text", ["Gateway", "kyc", "SINGLENAMEPERP ", "SingleNamePerpetual", ""])
def test_specs_kind_texts_are_exact(text):
    with pytest.raises(ZolCommonError) as e:
        SpecsKind(text)
    assert str(e.value) == f"Error parsing string into struct: Unable to parse {text} as SpecsKind"


# --- SpecsKey ----------------------------------------------------------------------

def raw(key):
    return key.encode_key().as_bytes()


def test_worked_specs_key_bytes():
    assert raw(SpecsKey(SpecsKind.SingleNamePerpetual, "ETHP")) == bytes.fromhex(
        "09 00 00 04 45 54 48 50") + bytes(24)
    assert raw(SpecsKey(SpecsKind.QuarterlyExpiryFuture, "ETHF{}")) == bytes.fromhex(
        "09 00 04 06 45 54 48 46 7b 7d") + bytes(22)
    assert raw(SpecsKey(SpecsKind.MarketGateway, "")) == bytes([9, 0, 1, 0]) + bytes(28)


@pytest.mark.parametrize("name", ["A" * 28, "é" * 14, "", "ETHF{}", "gateway.example.org"])
def test_names_up_to_28_bytes_round_trip(name):
    for kind, *_ in KINDS:
        key = SpecsKey(kind, name)
        assert SpecsKey.decode_key(key.encode_key()) == key
        assert Item.decode_key(ItemKind.Specs, key.encode_key()) == key
        assert key.name == name and key.kind == kind


@pytest.mark.parametrize("name", ["A" * 29, "é" * 15, "x" * 100])
def test_names_of_29_bytes_or_more_are_refused(name):
    with pytest.raises(ZolCommonError) as e:
        SpecsKey(SpecsKind.SingleNamePerpetual, name)
    assert str(e.value) == "Specs name too long " + name


DECODE_ERRORS = [
    (bytes([8, 0, 0, 4]) + b"ETHP", "Expected a specs key, got 8"),
    (bytes([9, 1, 0, 4]) + b"ETHP", "Expected the Ethereum chain discriminant, got 1"),
    (bytes([9, 0, 0, 29]) + b"ETHP",
     "Given size greater than available storage [0, 29, 69, 84, 72, 80" + ", 0" * 24 + "]"),
    (bytes([9, 0, 0, 255]), "Given size greater than available storage [0, 255" + ", 0" * 28 + "]"),
]


@pytest.mark.parametrize("data,message", DECODE_ERRORS)
def test_specs_key_decoding_errors(data, message):
    with pytest.raises(ZolCommonError) as e:
        SpecsKey.decode_key(H256.from_bytes(data.ljust(32, b"\0")))
    assert str(e.value) == message


def test_specs_key_decoding_details():
    # Invalid UTF-8 reads with replacement characters; bytes after the name
    # are not examined.
    key = SpecsKey.decode_key(H256.from_bytes(bytes([9, 0, 0, 3, 0x41, 0xff, 0x42, 7, 7]).ljust(
        32, b"\0")))
    assert key.name == "A\ufffdB"
    with pytest.raises(InternalError) as e:
        SpecsKey.decode_key(H256.from_bytes(bytes([9, 0, 5, 0]).ljust(32, b"\0")))
    assert str(e.value) == "Unexpected specs kind discriminant 5"
    with pytest.raises(TypeError, match="^argument 'value': "):
        SpecsKey.decode_key(bytes(32))


def test_specs_key_surface():
    key = SpecsKey(SpecsKind.KYC, "x")
    assert repr(SpecsKey(SpecsKind.SingleNamePerpetual, "ETHP")) == (
        'SpecsKey { kind: SingleNamePerpetual, name: "ETHP" }')
    assert repr(SpecsKey(SpecsKind.KYC, 'a"b')) == 'SpecsKey { kind: KYC, name: "a\\"b" }'
    assert SpecsKey.__doc__.endswith("Common key for all specs kind.")
    assert SpecsKey.__text_signature__ == "(kind, name)"
    assert SpecsKey.current_tradable_products.__text_signature__ == "($self, current_time)"
    assert copy.deepcopy(key) == key and copy.deepcopy(key) is not key
    with pytest.raises(TypeError, match="^argument 'kind': 'str' object is not an instance of "
                                        "'SpecsKind'$"):
        SpecsKey("KYC", "x")
    with pytest.raises(TypeError, match="^argument 'name': "):
        SpecsKey(SpecsKind.KYC, b"x")
    with pytest.raises(AttributeError):
        key.name = "y"


def test_specs_key_order_kind_first_then_name_bytes():
    ordered = [SpecsKey(SpecsKind.SingleNamePerpetual, "Z"),
               SpecsKey(SpecsKind.IndexFundPerpetual, ""),
               SpecsKey(SpecsKind.IndexFundPerpetual, "A"),
               SpecsKey(SpecsKind.IndexFundPerpetual, "AB"),
               SpecsKey(SpecsKind.IndexFundPerpetual, "B"),
               SpecsKey(SpecsKind.IndexFundPerpetual, "é"),  # bytes c3 a9 after ASCII
               SpecsKey(SpecsKind.KYC, "A")]
    assert sorted(reversed(ordered)) == ordered
    assert SpecsKey(SpecsKind.SingleNamePerpetual, "Z") < SpecsKey(SpecsKind.IndexFundPerpetual, "A")


@pytest.mark.parametrize("kind,name", [(SpecsKind.SingleNamePerpetual, "ETHP"),
                                       (SpecsKind.KYC, ""), (SpecsKind.MarketGateway, "é{}")])
def test_specs_key_hash(kind, name):
    assert hash(SpecsKey(kind, name)) == python_hash(
        struct.pack("<Q", int(kind)) + name.encode() + b"\xff")


# --- texts read as typed specifications ------------------------------------------

def test_a_perpetual_text():
    specs = read(PERPETUAL_TEXT, SpecsKind.SingleNamePerpetual)
    assert specs.underlying_symbols() == ["ETH"]
    assert (specs.tick_size, specs.max_order_notional, specs.max_taker_price_deviation,
            specs.min_order_size) == (Decimal("0.1"), 1000000, Decimal("0.02"), Decimal("0.0001"))
    assert repr(specs) == (
        'ProductSpecs { inner: SingleNamePerpetual(SingleNamePerpetual { underlying: "ETH", '
        'tick_size: UnscaledI128(0.1), max_order_notional: UnscaledI128(1000000), '
        'max_taker_price_deviation: UnscaledI128(0.02), min_order_size: UnscaledI128(0.0001) }) }')
    assert specs == ProductSpecs.SingleNamePerpetual(SingleNamePerpetual(**KEYWORDS))


def test_an_index_fund_text():
    specs = read(INDEX_TEXT, SpecsKind.IndexFundPerpetual)
    # SOL has no weight; the map is in symbol order.
    assert specs.underlying_symbols() == ["BTC", "ETH"]
    assert repr(specs) == (
        'ProductSpecs { inner: IndexFundPerpetual(IndexFundPerpetual { allocation: {"BTC": '
        'UnscaledI128(0.5), "ETH": UnscaledI128(0.5)}, rebalance_interval: 86400, '
        'initial_index_price: UnscaledI128(100), tick_size: UnscaledI128(0.1), '
        'max_order_notional: UnscaledI128(1000000), max_taker_price_deviation: '
        'UnscaledI128(0.02), min_order_size: UnscaledI128(0.0001) }) }')
    assert specs.tick_size == Decimal("0.1")
    repeated = INDEX_TEXT.replace('("ETH" "BTC" "SOL")', '("ETH" "ETH")').replace(
        "(0.5 0.5)", "(0.2 0.8)")
    assert "allocation: {\"ETH\": UnscaledI128(0.8)}" in repr(read(repeated,
                                                                   SpecsKind.IndexFundPerpetual))


def test_a_futures_text_needs_one_more_field():
    five = PERPETUAL_TEXT.replace("SingleNamePerpetual", "QuarterlyExpiryFuture")
    with pytest.raises(ZolCommonError, match="^Expected 6 fields, got 5$"):
        read(five, SpecsKind.QuarterlyExpiryFuture)
    six = five[:-1] + " :expiry 1)"
    specs = read(six, SpecsKind.QuarterlyExpiryFuture)
    assert specs == ProductSpecs.QuarterlyExpiryFuture(QuarterlyExpiryFuture(**KEYWORDS))
    assert specs != ProductSpecs.SingleNamePerpetual(SingleNamePerpetual(**KEYWORDS))


TEXT_ERRORS = [
    (PERPETUAL_TEXT, SpecsKind.QuarterlyExpiryFuture,
     "Expected QuarterlyExpiryFuture, got SingleNamePerpetual"),
    (PERPETUAL_TEXT.replace("0.1", "0.1 :tick-size 0.2"), SpecsKind.SingleNamePerpetual,
     "Expected field tick-size to have exactly one value"),
    (PERPETUAL_TEXT.replace(':underlying "ETH"', ':underlying "ETH" :x 1')
     .replace(":tick-size 0.1", ":x 0.1"), SpecsKind.SingleNamePerpetual,
     "Expected field tick-size to have exactly one value"),
    (PERPETUAL_TEXT.replace('"ETH"', '"eth"'), SpecsKind.SingleNamePerpetual,
     "Conversion error: Illegal character in 101 charset=0ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
    (PERPETUAL_TEXT.replace('"ETH"', "1"), SpecsKind.SingleNamePerpetual, "Wrong type Num(1)"),
    ("5", SpecsKind.SingleNamePerpetual, "Error parsing string into struct: 5"),
    ("5", SpecsKind.IndexFundPerpetual, "Error parsing string into struct: 5"),
    ("5", SpecsKind.QuarterlyExpiryFuture, "Error parsing string into struct: 5"),
    ("(not a text", SpecsKind.MarketGateway, "Cannot convert other specs expr to product specs"),
    (PERPETUAL_TEXT, SpecsKind.KYC, "Cannot convert other specs expr to product specs"),
    (INDEX_TEXT.replace("86400", "-1"), SpecsKind.IndexFundPerpetual, "Invalid u64"),
]


@pytest.mark.parametrize("text,kind,message", TEXT_ERRORS)
def test_texts_that_do_not_convert(text, kind, message):
    with pytest.raises(ZolCommonError) as e:
        read(text, kind)
    assert str(e.value) == message


def test_amounts_are_recorded_and_intervals_truncated():
    specs = read(PERPETUAL_TEXT.replace("0.1", "0.12345678"), SpecsKind.SingleNamePerpetual)
    assert str(specs.tick_size) == "0.123456"
    index = read(INDEX_TEXT.replace("86400", "3600.9"), SpecsKind.IndexFundPerpetual)
    assert "rebalance_interval: 3600," in repr(index)


def test_as_product_specs_wants_a_kind():
    with pytest.raises(TypeError, match="^argument 'specs_kind': 'int' object is not an instance "
                                        "of 'SpecsKind'$"):
        Specs(PERPETUAL_TEXT).as_product_specs(0)
    assert Specs.as_product_specs.__text_signature__ == "($self, specs_kind)"


# --- keyword constructors ------------------------------------------------------------

@pytest.mark.parametrize("cls", [SingleNamePerpetual, QuarterlyExpiryFuture])
def test_keyword_constructors(cls):
    specs = cls(**KEYWORDS, ignored="anything")
    assert specs.underlying == "ETH"
    assert (specs.tick_size, specs.max_order_notional, specs.max_taker_price_deviation,
            specs.min_order_size) == (Decimal("0.1"), 1000000, Decimal("0.02"), Decimal("0.0001"))
    assert str(cls(**dict(KEYWORDS, tick_size="0.12345678")).tick_size) == "0.123456"
    assert cls(**dict(KEYWORDS, underlying="")).underlying == ""
    assert cls.__text_signature__ == "(**kwds)"
    # No equality or hash of their own: identity.
    assert specs == specs and specs != cls(**KEYWORDS)
    assert "__eq__" not in vars(cls) and cls.__hash__ is object.__hash__
    assert repr(specs) == object.__repr__(specs)
    with pytest.raises(TypeError, match=f"^{cls.__name__}\\(\\) takes no arguments \\(1 given\\)$"):
        cls(KEYWORDS)
    with pytest.raises(AttributeError):
        specs.tick_size = 1


@pytest.mark.parametrize("cls", [SingleNamePerpetual, QuarterlyExpiryFuture, IndexFundPerpetual])
def test_keyword_constructors_without_keywords(cls):
    for call in (lambda: cls(), lambda: cls(**{})):
        with pytest.raises(ZolCommonError, match="^Expected keyword dictionary containing specs$"):
            call()


KEYWORD_ERRORS = [
    (dict(underlying="ETH"), "Expected `tick_size` field"),
    ({k: v for k, v in KEYWORDS.items() if k != "underlying"}, "Expected `underlying` field"),
    ({k: v for k, v in KEYWORDS.items() if k != "min_order_size"},
     "Expected `min_order_size` field"),
    (dict(KEYWORDS, underlying="eth"), "Unexpected type for `underlying` field: ZolCommonError: "
     "Conversion error: Illegal character in 101 charset=0ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
    (dict(KEYWORDS, underlying="ETHER"), "Unexpected type for `underlying` field: ZolCommonError: "
     "Error parsing string into struct: Expected up to 4 ASCII characters for underlying symbol; "
     'got Ok("ETHER")'),
    (dict(KEYWORDS, underlying=5), "Unexpected type for `underlying` field: TypeError: 'int' "
     "object is not an instance of 'str'"),
    # An amount converts as the Decimal constructor does, so its failures are
    # DecimalErrors (an amount parameter would report a TypeError instead).
    (dict(KEYWORDS, tick_size="abc"),
     "Unexpected type for `tick_size` field: DecimalError: Invalid value for decimal"),
    (dict(KEYWORDS, underlying="eth", tick_size="abc"), "Unexpected type for `underlying` field: "
     "ZolCommonError: Conversion error: Illegal character in 101 "
     "charset=0ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
    (dict(KEYWORDS, max_taker_price_deviation=None),
     "Unexpected type for `max_taker_price_deviation` field: DecimalError: invalid value for "
     "decimal"),
    (dict(KEYWORDS, max_order_notional=float("nan")),
     "Unexpected type for `max_order_notional` field: DecimalError: Invalid value for decimal"),
    (dict(KEYWORDS, min_order_size=[1]),
     "Unexpected type for `min_order_size` field: DecimalError: invalid value for decimal"),
]


@pytest.mark.parametrize("kwds,message", KEYWORD_ERRORS)
def test_keyword_errors_in_field_order(kwds, message):
    for cls in (SingleNamePerpetual, QuarterlyExpiryFuture):
        with pytest.raises(ZolCommonError) as e:
            cls(**kwds)
        assert str(e.value) == message


def test_keyword_amount_beyond_the_mantissa_is_an_internal_error():
    # Not a wrong field: the decimal conversion itself cannot hold it.
    for cls in (SingleNamePerpetual, QuarterlyExpiryFuture):
        with pytest.raises(InternalError) as e:
            cls(**dict(KEYWORDS, tick_size=2**100))
        assert str(e.value) == (
            "internal invariant failed: integer magnitude below 2^96 for decimal")


def test_docstrings():
    assert SingleNamePerpetual.__doc__.endswith(
        "A set of specification about each market (aka derivative contracts)")
    assert QuarterlyExpiryFuture.__doc__.endswith(
        "Quarterly expiry futures are contracts that expire at a month 28-day basis.\n\n"
        "This only include attributes common to all quarterly expiry futures.")


def test_index_fund_keyword_form_is_not_implemented():
    with pytest.raises(InternalError) as e:
        IndexFundPerpetual(underlying=["ETH"])
    assert str(e.value) == "not yet implemented"


# --- ProductSpecs ------------------------------------------------------------------

def test_product_specs_wrap_copies():
    x = SingleNamePerpetual(**KEYWORDS)
    assert x == x and x != SingleNamePerpetual(**KEYWORDS)
    assert ProductSpecs.SingleNamePerpetual(x) == ProductSpecs.SingleNamePerpetual(x)
    assert ProductSpecs.SingleNamePerpetual(x) == ProductSpecs.SingleNamePerpetual(
        SingleNamePerpetual(**KEYWORDS))
    assert ProductSpecs.QuarterlyExpiryFuture(QuarterlyExpiryFuture(**KEYWORDS)).tick_size == (
        Decimal("0.1"))
    assert ProductSpecs.SingleNamePerpetual(x) != ProductSpecs.SingleNamePerpetual(
        SingleNamePerpetual(**dict(KEYWORDS, min_order_size=1)))
    with pytest.raises(TypeError, match="^No constructor defined$"):
        ProductSpecs()
    with pytest.raises(TypeError, match="unhashable"):
        hash(ProductSpecs.SingleNamePerpetual(x))


@pytest.mark.parametrize("method,param,arg", [
    ("SingleNamePerpetual", "single_name_perpetual", QuarterlyExpiryFuture(**KEYWORDS)),
    ("QuarterlyExpiryFuture", "quarterly_expiry_future", SingleNamePerpetual(**KEYWORDS)),
    ("IndexFundPerpetual", "index_fund_perpetual", SingleNamePerpetual(**KEYWORDS)),
])
def test_product_specs_class_methods_check_their_argument(method, param, arg):
    with pytest.raises(TypeError, match=f"^argument '{param}': '{type(arg).__name__}' object is "
                                        "not an instance of "):
        getattr(ProductSpecs, method)(arg)
    assert getattr(ProductSpecs, method).__text_signature__ == f"($cls, {param})"

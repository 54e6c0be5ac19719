"""The leaf codec, byte for byte against eth_abi (an independent standard
encoder) and Keccak-256 from pycryptodome."""
import eth_abi
import pytest
from Crypto.Hash import keccak
from hypothesis import example, given, settings
from hypothesis import strategies as st

from abi_model import (MAX_SCALED, addresses, amounts, eth_encode, pack_symbol,
                       round_trip_amounts, short_text, spec_texts, symbols, trader_addresses, u64)
from internal_error import InternalError
from zol_python.common import ZolCommonError
from zol_python.common.enums import OrderSide
from zol_python.common.state import (BookOrder, EpochMetadata, Item, ItemKind, Signer, Specs,
                                     Stats, TradableProduct)

ALL_FAILED = "invalid abi representation: all schemas failed"


def keccak256(data):
    return keccak.new(digest_bits=256, data=data).digest()


def words(*values):
    return b"".join(v.to_bytes(32, "big") for v in values)


# --- worked examples ------------------------------------------------------------

def test_worked_examples():
    stats = Stats(1, "2.5").abi_encoded_value()
    assert stats == words(7, 1000000, 2500000)
    assert keccak256(stats).hex() == \
        "728fe84a5345890ea24463d90d5626f55d877ff714c09dc96c4d64ba67728a7a"
    assert Stats(0, "-0.5").abi_encoded_value()[64:] == words((1 << 128) + 500000)
    tradable = TradableProduct().abi_encoded_value()
    assert tradable == words(12) == eth_abi.encode(["(uint256)"], [(12,)])
    assert keccak256(tradable).hex() == \
        "df6966c971051c3d54ec59162606531493a51404a002842f56009d7e5cf4a8c7"
    assert Specs("abc").abi_encoded_value() == words(32, 9, 64, 3) + b"abc" + bytes(29)
    empty = Item.abi_decode_value_into_item(ItemKind.Empty, b"")
    assert empty.abi_encoded_value() == b"" and empty.item_kind() == ItemKind.Empty


# --- every kind against eth_abi ---------------------------------------------------

@settings(max_examples=200)
@given(st.sampled_from([OrderSide.Bid, OrderSide.Ask]), amounts(), amounts(), trader_addresses,
       st.binary(min_size=4, max_size=4), u64, u64)
@example(OrderSide.Bid, ("0", 0), ("-0.000001", (1 << 128) + 1), b"\x00" * 21, b"\x00" * 4, 0, 0)
@example(OrderSide.Ask, ("1" + "0" * 26, MAX_SCALED),
         ("-" + "7" * 28, (1 << 128) + MAX_SCALED), b"\x00" + b"\xff" * 20,
         b"\xff" * 4, 2**64 - 1, 2**64 - 1)
def test_book_order(side, amount, price, trader, hash4, ordinal, time_value):
    order = BookOrder(side, amount[0], price[0], "0x" + trader.hex(), "0x" + hash4.hex(), ordinal,
                      time_value)
    expected = eth_encode("((uint8),uint256,uint256,bytes21,bytes32,uint64,uint64)", 4,
                          ((int(side),), amount[1], price[1], trader, hash4 + bytes(28), ordinal,
                           time_value))
    assert order.abi_encoded_value() == expected
    assert order.as_item().abi_encoded_value() == expected


@settings(max_examples=200)
@given(amounts(), amounts())
def test_stats(maker, taker):
    stats = Stats(maker[0], taker[0])
    assert stats.abi_encoded_value() == eth_encode("(uint256,uint256)", 7, (maker[1], taker[1]))


@given(st.binary(min_size=32, max_size=32))
def test_signer(release_hash):
    assert Signer(release_hash.hex()).abi_encoded_value() == \
        eth_encode("bytes32", 8, release_hash)


@settings(max_examples=200)
@given(spec_texts)
@example("x" * 1000)
@example("")
def test_specs(text):
    assert Specs(text).abi_encoded_value() == eth_encode("string", 9, text)


@settings(max_examples=200)
@given(amounts(), st.dictionaries(symbols, u64, max_size=12))
@example(("0", 0), {})
def test_epoch_metadata(fee_pool, ordinals):
    epoch = EpochMetadata(fee_pool[0], ordinals)
    ordered = sorted(ordinals.items(), key=lambda entry: pack_symbol(entry[0]))
    expected = eth_encode("(uint256,(bytes32[],uint64[]))", 11,
                          (fee_pool[1], ([short_text(s) for s, _ in ordered],
                                         [o for _, o in ordered])))
    assert epoch.abi_encoded_value() == expected
    # Whatever order the map is filled in.
    assert EpochMetadata(fee_pool[0], dict(reversed(ordinals.items()))).abi_encoded_value() == \
        expected


# --- the accounting kinds: eth_abi bytes decoded and re-encoded ---------------------

@st.composite
def balances(draw):
    tokens = draw(st.lists(addresses, max_size=2, unique=True))
    return ["0x" + t.hex() for t in tokens], [draw(round_trip_amounts())[1] for _ in tokens]


def amount_word(draw):
    return draw(round_trip_amounts())[1]


@st.composite
def accounting_items(draw):
    kind = draw(st.sampled_from([1, 2, 3, 5, 6, 10]))
    if kind == 1:
        value = (amount_word(draw), amount_word(draw), "0x" + draw(addresses).hex(),
                 draw(st.booleans()))
        return kind, "(uint256,uint256,address,bool)", value
    if kind == 2:
        value = (draw(st.binary(min_size=32, max_size=32)), draw(balances()), draw(balances()),
                 draw(u64), draw(st.booleans()))
        return kind, "(bytes32,(address[],uint256[]),(address[],uint256[]),uint256,bool)", value
    if kind == 3:
        value = ((draw(st.integers(0, 2)),), amount_word(draw), amount_word(draw))
        return kind, "((uint8),uint256,uint256)", value
    if kind == 5:
        if draw(st.booleans()):
            return kind, "(uint256,(uint256,uint256),uint256,uint256)", (
                amount_word(draw), (0, amount_word(draw)), draw(u64), draw(u64))
        return kind, "(uint256,(uint256,uint256,uint256),uint256,uint256)", (
            amount_word(draw), (1, amount_word(draw), draw(u64)), draw(u64), draw(u64))
    if kind == 6:
        return kind, "(address[],uint256[])", draw(balances())
    return kind, "((address[],uint256[]),(address[],uint256[]))", (draw(balances()),
                                                                   draw(balances()))


@settings(max_examples=300)
@given(accounting_items())
def test_accounting_kinds_decode_and_encode_back(case):
    kind, value_type, value = case
    encoded = eth_encode(value_type, kind, value)
    item = Item.abi_decode_value_into_item(ItemKind(kind), encoded)
    assert item.item_kind() == ItemKind(kind)
    assert item.abi_encoded_value() == encoded


@settings(max_examples=200)
@given(st.sampled_from(["book", "stats", "signer", "specs", "epoch", "tradable"]),
       round_trip_amounts(), round_trip_amounts(), spec_texts,
       st.dictionaries(symbols, u64, max_size=5))
def test_decode_of_encode(which, a, b, text, ordinals):
    x = {
        "book": lambda: BookOrder(OrderSide.Ask, a[0], b[0], "0x00" + "11" * 20, "0x01020304", 1, 2),
        "stats": lambda: Stats(a[0], b[0]),
        "signer": lambda: Signer("0x" + "ab" * 32),
        "specs": lambda: Specs(text),
        "epoch": lambda: EpochMetadata(a[0], ordinals),
        "tradable": lambda: TradableProduct(),
    }[which]()
    cls = type(x)
    assert cls.from_item(cls.abi_decode_value_into_item(x.abi_encoded_value())) == x
    assert Item.abi_decode_value_into_item(x.as_item().item_kind(), x.abi_encoded_value()) == \
        x.as_item()


# --- lenient reading ---------------------------------------------------------------

def test_lenient_rules():
    # Price with Average metadata: the first schema reads the bytes but does
    # not convert, the second does.
    average = eth_encode("(uint256,(uint256,uint256,uint256),uint256,uint256)", 5,
                         (1, (1, 2, 3), 4, 5))
    assert Item.abi_decode_value_into_item(ItemKind.Price, average).abi_encoded_value() == average
    # A 64-bit field keeps the low 64 bits of its word.
    wide = eth_encode("(bytes32,(address[],uint256[]),(address[],uint256[]),uint256,bool)", 2,
                      (bytes(32), ([], []), ([], []), 2**64 + 5, False))
    assert Item.abi_decode_value_into_item(ItemKind.Strategy, wide).abi_encoded_value() == \
        eth_encode("(bytes32,(address[],uint256[]),(address[],uint256[]),uint64,bool)", 2,
                   (bytes(32), ([], []), ([], []), 5, False))
    # A string needs no padding.
    cut = Specs("abc").abi_encoded_value()[:-29]
    assert Specs.from_item(Specs.abi_decode_value_into_item(cut)) == Specs("abc")
    # Byte 15 of an amount is a sign only when it is 1.
    assert Stats.from_item(Stats.abi_decode_value_into_item(words(7, (2 << 128) + 1, 0))) == \
        Stats("0.000001", 0)
    # Two arrays pair up to the shorter one: a third symbol without an
    # ordinal is never read.
    epoch = EpochMetadata(1, {"ETHP": 1, "BTCP": 2})
    longer = epoch.abi_encoded_value()
    longer = longer[:224] + words(3) + longer[256:]
    assert EpochMetadata.from_item(EpochMetadata.abi_decode_value_into_item(longer)) == epoch
    # The kind word in the bytes names the variant.
    assert Stats.abi_decode_value_into_item(words(12, 0, 0)) == TradableProduct().as_item()
    assert Stats.abi_decode_value_into_item(words(0, 1, 2)).item_kind() == ItemKind.Empty


# --- hostile bytes --------------------------------------------------------------------

STATS = words(7, 1, 2)
SPECS = Specs("abc").abi_encoded_value()
EPOCH = EpochMetadata(1, {"ETHP": 1, "BTCP": 2}).abi_encoded_value()


@pytest.mark.parametrize("kind, data", [
    (ItemKind.Stats, STATS[:-32]),
    (ItemKind.Stats, STATS[:-1]),
    (ItemKind.Stats, b""),
    (ItemKind.Stats, words(13, 1, 2)),
    (ItemKind.Trader, words(1, 0, 0, 0, 1 << 8)),
    (ItemKind.Position, words(3, 3, 0, 0)),
    (ItemKind.Specs, words(2**20) + SPECS[32:]),
    (ItemKind.Specs, words(2**64) + SPECS[32:]),
    (ItemKind.Specs, words(2**255) + SPECS[32:]),
    (ItemKind.Specs, SPECS[:96] + words(2**63) + SPECS[128:]),
    (ItemKind.Specs, SPECS[:96] + words(33) + SPECS[128:]),
    (ItemKind.EpochMetadata, EPOCH[:224] + words(2**40) + EPOCH[256:]),
    (ItemKind.EpochMetadata, EPOCH[:224] + words(6) + EPOCH[256:]),
    (ItemKind.EpochMetadata, EPOCH[:-1]),
    (ItemKind.Signer, words(8)),
])
def test_hostile_bytes_fail_with_the_documented_error(kind, data):
    with pytest.raises(ZolCommonError) as e:
        Item.abi_decode_value_into_item(kind, data)
    assert str(e.value) == ALL_FAILED


def test_empty_kind_and_argument_errors():
    with pytest.raises(ZolCommonError,
                       match="^invalid abi representation: empty schema but non-empty value$"):
        Item.abi_decode_value_into_item(ItemKind.Empty, b"\x00")
    with pytest.raises(TypeError, match="^argument 'abi_encoded_value': "):
        Stats.abi_decode_value_into_item(bytearray(STATS))
    with pytest.raises(TypeError, match="^argument 'kind': "):
        Item.abi_decode_value_into_item(7, STATS)


def test_broken_invariants_raise_the_internal_error():
    with pytest.raises(InternalError) as e:
        Stats.abi_decode_value_into_item(words(2**64, 0, 0))
    assert str(e.value) == "Integer overflow when casting to u64"
    three = eth_encode("(address[],uint256[])", 6,
                       (["0x" + "11" * 20, "0x" + "22" * 20, "0x" + "33" * 20], [1, 1, 1]))
    with pytest.raises(InternalError) as e:
        Item.abi_decode_value_into_item(ItemKind.InsuranceFund, three)
    assert str(e.value).startswith("collaterals limit exceeded")
    assert Stats(1, 2) == Stats(1, 2)  # the module stays usable


@settings(max_examples=500)
@given(st.sampled_from(list(range(13))), st.sampled_from([STATS, SPECS, EPOCH]),
       st.lists(st.tuples(st.integers(0, 400), st.integers(0, 255)), max_size=4),
       st.integers(0, 400))
def test_mutated_bytes_never_crash(kind, base, changes, cut):
    data = bytearray(base)
    for at, value in changes:
        if at < len(data):
            data[at] = value
    data = bytes(data[:cut])
    try:
        item = Item.abi_decode_value_into_item(ItemKind(kind), data)
    except ZolCommonError as e:
        assert str(e) in (ALL_FAILED,
                          "invalid abi representation: empty schema but non-empty value")
        return
    except InternalError:
        return
    # Whatever decodes encodes again, and that encoding decodes to the same item.
    again = item.abi_encoded_value()
    assert Item.abi_decode_value_into_item(item.item_kind(), again) == item

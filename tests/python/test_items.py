"""The item model: ItemKind, Item, the item classes of the item model and
their common surface."""
import copy

import pytest

from zol_python.common import ProductSymbol, ZolCommonError
from zol_python.common.enums import OrderSide
from zol_python.common.specs import SpecsKind
from zol_python.common.state import (BookOrder, EpochMetadata, Item, ItemKind, Signer, Specs,
                                     Stats, TradableProduct, keys)
from zol_python.decimal import Decimal
from zol_python.h256 import H256

ADDRESS = "0x00" + "ab" * 20
HASH = "cd" * 32

KIND_NAMES = ["Empty", "Trader", "Strategy", "Position", "BookOrder", "Price", "InsuranceFund",
              "Stats", "Signer", "Specs", "InsuranceFundContribution", "EpochMetadata",
              "TradableProduct"]


def book_order(amount=1, price=2):
    return BookOrder(OrderSide.Ask, amount, price, ADDRESS, "0x01020304", 3, 9)


# One instance of every item class of this model, with its kind.
INSTANCES = [
    (lambda: book_order(), "BookOrder"),
    (lambda: Stats(1, "2.5"), "Stats"),
    (lambda: Signer(HASH), "Signer"),
    (lambda: Specs("(SingleNamePerpetual :name \"ETHP\")"), "Specs"),
    (lambda: TradableProduct(), "TradableProduct"),
    (lambda: EpochMetadata("7.25", {"ETHP": 4, ProductSymbol("BTCFH"): 2**64 - 1}),
     "EpochMetadata"),
]
IDS = [kind for _, kind in INSTANCES]


# --- ItemKind ------------------------------------------------------------------

def test_item_kind_values_and_discriminants():
    assert [ItemKind(i) for i in range(13)] == [getattr(ItemKind, n) for n in KIND_NAMES]
    assert ItemKind(12) == ItemKind.TradableProduct and ItemKind(12) == 12
    assert ItemKind.Stats != 8 and ItemKind.Stats != ItemKind.Signer
    assert repr(ItemKind(10)) == "ItemKind.InsuranceFundContribution"
    assert ItemKind.discriminants == {n: i for i, n in enumerate(KIND_NAMES)}
    assert list(ItemKind.discriminants)[10] == "TradableProduct"
    assert ItemKind.discriminants["TradableProduct"] == 12
    with pytest.raises(TypeError):
        int(ItemKind.Stats)


@pytest.mark.parametrize("value, error, message", [
    (13, ValueError, "13 is not a valid ItemKind"),
    (255, ValueError, "255 is not a valid ItemKind"),
    (256, OverflowError, None),
    (-1, OverflowError, None),
    ("1", TypeError, "argument 'value': 'str' object cannot be interpreted as an integer"),
])
def test_item_kind_rejects(value, error, message):
    with pytest.raises(error) as e:
        ItemKind(value)
    if message is not None:
        assert str(e.value) == message


# --- the common item surface -------------------------------------------------------

@pytest.mark.parametrize("make, kind", INSTANCES, ids=IDS)
def test_as_item_and_from_item(make, kind):
    x = make()
    item = x.as_item()
    assert isinstance(item, Item)
    assert item.item_kind() == getattr(ItemKind, kind)
    back = type(x).from_item(item)
    assert back == x and back is not x
    assert repr(item) == f"Item {{ inner: {kind}({repr(x)}) }}" or kind in ("Signer", "Specs")


@pytest.mark.parametrize("make, kind", INSTANCES, ids=IDS)
def test_from_item_of_another_kind(make, kind):
    other = Stats(1, 2) if kind != "Stats" else TradableProduct()
    item = other.as_item()
    with pytest.raises(ZolCommonError, match="^invalid item kind$"):
        type(make()).from_item(item)
    assert type(other).from_item(item) == other  # the item is unchanged
    with pytest.raises(TypeError, match="^argument 'item': "):
        type(make()).from_item(make())


@pytest.mark.parametrize("make, kind", INSTANCES, ids=IDS)
def test_decode_of_encode(make, kind):
    x = make()
    cls = type(x)
    assert cls.from_item(cls.abi_decode_value_into_item(x.abi_encoded_value())) == x
    assert Item.abi_decode_value_into_item(x.as_item().item_kind(), x.abi_encoded_value()) == \
        x.as_item()
    assert x.as_item().abi_encoded_value() == x.abi_encoded_value()


@pytest.mark.parametrize("make, kind", INSTANCES, ids=IDS)
def test_copies_are_independent(make, kind):
    x = make()
    twin = copy.deepcopy(x)
    assert twin == x and twin is not x
    item = x.as_item()
    assert copy.deepcopy(item) == item


@pytest.mark.parametrize("x, void", [
    (Stats.default(), True),
    (Stats(0, "0.0000001"), True),
    (Stats(0, "-0.000001"), False),
    (book_order(amount=0, price=5), True),
    (book_order(amount="0.000001"), False),
    (EpochMetadata.default(), False),
    (Specs(""), True),
    (Specs(" "), False),
    (Signer("00" * 32), False),
    (TradableProduct(), False),
])
def test_is_void(x, void):
    assert x.is_void() is void


def test_item_repr_shows_what_each_kind_carries():
    assert repr(Signer(HASH).as_item()) == \
        f"Item {{ inner: Signer(ReleaseHash(Hash(0x{HASH}))) }}"
    assert repr(Specs("a\"b").as_item()) == 'Item { inner: Specs(SpecsExpr("a\\"b")) }'
    assert repr(TradableProduct().as_item()) == "Item { inner: TradableProduct(TradableProduct) }"
    assert repr(Item.abi_decode_value_into_item(ItemKind.Empty, b"")) == "Item { inner: Empty }"


def test_item_equality_needs_the_same_variant():
    assert Stats(1, 2).as_item() == Stats(1, "2.0").as_item()
    assert Stats(1, 2).as_item() != Stats(1, 3).as_item()
    assert Stats(0, 0).as_item() != TradableProduct().as_item()
    with pytest.raises(TypeError):
        hash(Stats(1, 2).as_item())
    with pytest.raises(TypeError, match="^No constructor defined$"):
        Item()


# --- the records' own surfaces -----------------------------------------------------

def test_book_order_properties_and_repr():
    order = book_order(amount="1.23456789")
    assert repr(order) == (
        "BookOrder { side: Ask, amount: UnscaledI128(1.234567), price: UnscaledI128(2), "
        'trader_address: TraderAddress("' + ADDRESS + '"), strategy_id_hash: '
        'StrategyIdHash("0x01020304"), book_ordinal: 3, time_value: 9 }')
    assert order.side == OrderSide.Ask and order.amount == Decimal("1.234567")
    assert order.trader_address == ADDRESS and order.strategy_id_hash == "0x01020304"
    order.side = OrderSide.Bid
    order.price = 2.5
    order.trader_address = "00" + "cd" * 20
    order.strategy_id_hash = "0xa0b0c0d0"
    order.book_ordinal = 2**64 - 1
    assert (order.side, order.price, order.trader_address, order.strategy_id_hash,
            order.book_ordinal) == (OrderSide.Bid, Decimal("2.5"), "0x00" + "cd" * 20,
                                    "0xa0b0c0d0", 2**64 - 1)


@pytest.mark.parametrize("name, value, error, message", [
    ("side", 0, TypeError, None),
    ("amount", [], TypeError, None),
    ("trader_address", "0x00ab", ZolCommonError, "Expected exactly 21 bytes"),
    ("strategy_id_hash", "0x0102", ZolCommonError, "Expected exactly 4 bytes"),
    ("book_ordinal", -1, OverflowError, None),
    ("time_value", 2**64, OverflowError, None),
])
def test_book_order_setters_reject_and_keep_the_value(name, value, error, message):
    order = book_order()
    before = repr(order)
    with pytest.raises(error) as e:
        setattr(order, name, value)
    if message is not None:
        assert str(e.value) == message
    assert repr(order) == before


def test_stats_records_its_amounts():
    stats = Stats(Decimal("1.2345678"), 0)
    assert str(stats.maker_volume) == "1.234567"
    stats.taker_volume = "-7.50"
    assert str(stats.taker_volume) == "-7.5"
    assert Stats(10**23, 0).maker_volume == Decimal("79228162514264337593543.950335")


def test_signer_and_specs_arguments():
    assert Signer("0x" + HASH.upper()) == Signer(HASH)
    with pytest.raises(ZolCommonError, match="^Invalid input length$"):
        Signer("ab" * 31)
    with pytest.raises(TypeError, match="^argument 'inner': "):
        Specs(b"bytes")
    assert Specs("x" * 10000).abi_encoded_value()[96:128] == (10000).to_bytes(32, "big")


def test_epoch_metadata_map():
    epoch = EpochMetadata(1, {"ETHP": 4, ProductSymbol("BTCP"): 2})
    assert epoch.next_book_ordinals == {ProductSymbol("ETHP"): 4, ProductSymbol("BTCP"): 2}
    got = epoch.next_book_ordinals
    got[ProductSymbol("SOLP")] = 1
    assert ProductSymbol("SOLP") not in epoch.next_book_ordinals
    epoch.next_book_ordinals = {}
    assert epoch.next_book_ordinals == {} and epoch == EpochMetadata(1, {})
    assert repr(EpochMetadata(0, {"ETHP": 1})) == \
        'EpochMetadata { zol_fee_pool: UnscaledI128(0), next_book_ordinals: ' \
        '{ProductSymbol("ETHP"): 1} }'


@pytest.mark.parametrize("ordinals, error, message", [
    ([("ETHP", 1)], TypeError, None),
    ({"ethp": 1}, ZolCommonError,
     "Error parsing string into struct: Expected a character representing the product type"),
    ({"ETHP": -1}, OverflowError, None),
    ({5: 1}, TypeError, None),
])
def test_epoch_metadata_rejects(ordinals, error, message):
    with pytest.raises(error) as e:
        EpochMetadata(0, ordinals)
    if message is not None:
        assert str(e.value) == message


def test_tradable_products_are_all_equal():
    assert TradableProduct() == TradableProduct()
    assert repr(TradableProduct()) == "TradableProduct"


# --- Item.decode_key -------------------------------------------------------------

KEYS = [
    (ItemKind.Trader, keys.TraderKey(ADDRESS)),
    (ItemKind.Strategy, keys.StrategyKey(ADDRESS, "0x01020304")),
    (ItemKind.Position, keys.PositionKey(ADDRESS, "0x01020304", "ETHP")),
    (ItemKind.BookOrder, keys.BookOrderKey("ETHP", "0x" + "11" * 25)),
    (ItemKind.Price, keys.PriceKey("BTCFH", "0x" + "22" * 25)),
    (ItemKind.InsuranceFund, keys.InsuranceFundKey()),
    (ItemKind.Stats, keys.StatsKey(ADDRESS)),
    (ItemKind.Signer, keys.SignerKey(ADDRESS)),
    (ItemKind.InsuranceFundContribution, keys.InsuranceFundContributionKey(ADDRESS)),
    (ItemKind.EpochMetadata, keys.EpochMetadataKey(2**64 - 1)),
    (ItemKind.Specs, keys.SpecsKey(SpecsKind.SingleNamePerpetual, "ETHP")),
    (ItemKind.TradableProduct,
     keys.TradableProductKey(keys.SpecsKey(SpecsKind.SingleNamePerpetual, "ETHP"))),
]


@pytest.mark.parametrize("kind, key", KEYS, ids=[repr(k) for k, _ in KEYS])
def test_decode_key_dispatches_on_the_kind(kind, key):
    decoded = Item.decode_key(kind, key.encode_key())
    assert type(decoded) is type(key) and decoded == key


def test_decode_key_errors():
    word = keys.StatsKey(ADDRESS).encode_key()
    with pytest.raises(ZolCommonError, match="^Expected discriminant 1, got 7$"):
        Item.decode_key(ItemKind.Trader, word)
    with pytest.raises(ZolCommonError, match="^cannot decode key for empty item kind$"):
        Item.decode_key(ItemKind.Empty, H256.zero())
    with pytest.raises(TypeError, match="^argument 'kind': "):
        Item.decode_key(7, word)
    with pytest.raises(TypeError, match="^argument 'encoded_key': "):
        Item.decode_key(ItemKind.Stats, bytes(32))

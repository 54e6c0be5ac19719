"""Leak families of the item records, Item and ItemKind, and the leaf codec
of every kind."""
import copy

from leak_families.registry import family, raises, read_properties


def one_of_each_kind():
    """One record of every item kind but Empty, in the order of their discriminants."""
    from zol_python.common import TokenSymbol
    from zol_python.common.accounting import MarkPriceMetadata
    from zol_python.common.enums import OrderSide, PositionSide
    from zol_python.common.state import (Balance, BookOrder, EpochMetadata, InsuranceFund,
                                         InsuranceFundContribution, Position, Price, Signer,
                                         Specs, Stats, Strategy, TradableProduct, Trader)
    from zol_python.decimal import Decimal

    strategy = Strategy("main")
    strategy.avail_collateral = Balance.new_from_many({TokenSymbol.USDC: Decimal("5.5"),
                                                       TokenSymbol.ZOL: Decimal(2)})
    fund = InsuranceFund(Decimal("1000.5"), TokenSymbol.USDC)
    fund[TokenSymbol.ZOL] = Decimal(3)
    return [Trader("100.5", 1, "0x" + "0c" * 20, True), strategy,
            Position(PositionSide.Long, "1.5", 2000),
            BookOrder(OrderSide.Ask, 1, 2, "0x00" + "ab" * 20, "0x01020304", 3, 9),
            Price("2000.25", MarkPriceMetadata.Average(10, 2), 7, 9), fund, Stats(1, "2.5"),
            Signer("cd" * 32), Specs('(SingleNamePerpetual :name "ETHP")'),
            InsuranceFundContribution(Balance(Decimal(4), TokenSymbol.ZOL), Balance.default()),
            EpochMetadata("7.25", {"ETHP": 4, "BTCFH": 2**64 - 1}), TradableProduct()]


@family
def records():
    from zol_python.common import ProductSymbol, ZolCommonError
    from zol_python.common.enums import OrderSide
    from zol_python.common.state import (BookOrder, EpochMetadata, Signer, Specs, Stats,
                                         TradableProduct)

    ask, address, strategy_hash = OrderSide.Ask, "0x00" + "ab" * 20, "0x01020304"
    release, text, amount = "cd" * 32, '(SingleNamePerpetual :name "ETHP")', "2.5"
    ordinals, by_symbol = {"ETHP": 4, ProductSymbol("BTCFH"): 2**64 - 1}, {ProductSymbol("ETHP"): 1}
    order, stats = BookOrder(ask, 1, 2, address, strategy_hash, 3, 9), Stats(1, amount)
    epoch = EpochMetadata(amount, ordinals)
    short_address, lower_symbol, negative = "0x00ab", {"ethp": 1}, {"ETHP": -1}

    def one_round():
        BookOrder(ask, amount, 2, address, strategy_hash, 3, 9), Stats(amount, 0), Stats.default()
        Signer(release), Specs(text), TradableProduct(), EpochMetadata(amount, ordinals)
        EpochMetadata.default()
        order.side, order.amount, order.price, order.trader_address = ask, amount, 2, address
        order.strategy_id_hash, order.book_ordinal, order.time_value = strategy_hash, 3, 9
        stats.maker_volume, stats.taker_volume = amount, 1
        epoch.zol_fee_pool, epoch.next_book_ordinals = amount, by_symbol
        epoch.next_book_ordinals = ordinals
        read_properties(order, stats, epoch)
        raises(ZolCommonError, setattr, order, "trader_address", short_address)
        raises(ZolCommonError, setattr, order, "strategy_id_hash", short_address)
        raises(OverflowError, setattr, order, "book_ordinal", -1)
        raises(TypeError, setattr, order, "side", 0)
        raises(TypeError, BookOrder, ask, amount, 2, address, strategy_hash, 3)
        raises(TypeError, setattr, stats, "taker_volume", ordinals)
        raises(ZolCommonError, Signer, strategy_hash)
        raises(TypeError, Specs, release.encode())
        raises(TypeError, TradableProduct, 1)
        raises(ZolCommonError, EpochMetadata, amount, lower_symbol)
        raises(OverflowError, EpochMetadata, amount, negative)
        raises(TypeError, setattr, epoch, "next_book_ordinals", address)

    return one_round, [BookOrder, EpochMetadata, Signer, Specs, Stats, TradableProduct,
                       ZolCommonError, ask, address, strategy_hash, release, text, amount,
                       ordinals, by_symbol, order, stats, epoch, short_address, lower_symbol,
                       negative]


@family(cost=3)
def items():
    from zol_python.common import ZolCommonError
    from zol_python.common.state import Item, ItemKind, Stats, TradableProduct
    from zol_python.common.state.keys import StatsKey
    from zol_python.h256 import H256

    made = one_of_each_kind()
    kinds = [record.as_item().item_kind() for record in made]
    encoded = [record.abi_encoded_value() for record in made]
    # For each record, an item of another kind.
    foreign = [(TradableProduct() if isinstance(record, Stats) else Stats(1, 2)).as_item()
               for record in made]
    stats_word, zero = StatsKey("0x00" + "ab" * 20).encode_key(), H256.zero()
    truncated, one_byte = encoded[6][:-1], b"\x00"
    u64_overflow = (2**64).to_bytes(32, "big") + bytes(64)

    def one_round():
        for record, kind, value, other in zip(made, kinds, encoded, foreign):
            cls = type(record)
            item = record.as_item()
            cls.from_item(item), record.abi_encoded_value(), cls.abi_decode_value_into_item(value)
            record.is_void(), copy.deepcopy(record), record == record, repr(record)
            item.item_kind(), item.abi_encoded_value(), Item.abi_decode_value_into_item(kind, value)
            copy.deepcopy(item), item == item, repr(item)
            raises(ZolCommonError, cls.from_item, other)
            raises(TypeError, cls.from_item, record)
        Item.decode_key(ItemKind.Stats, stats_word), ItemKind(12), ItemKind.discriminants
        repr(ItemKind.Stats), ItemKind.Stats == ItemKind.Signer
        raises(ZolCommonError, Item.decode_key, ItemKind.Trader, stats_word)
        raises(ZolCommonError, Item.decode_key, ItemKind.Empty, zero)
        raises(TypeError, Item.decode_key, 7, stats_word)
        raises(ZolCommonError, Stats.abi_decode_value_into_item, truncated)
        raises(ZolCommonError, Item.abi_decode_value_into_item, ItemKind.Empty, one_byte)
        raises("InternalError", Stats.abi_decode_value_into_item, u64_overflow)
        raises(TypeError, Item.abi_decode_value_into_item, 7, truncated)
        raises(ValueError, ItemKind, 13)
        raises(OverflowError, ItemKind, 256)
        raises(TypeError, int, ItemKind.Stats)
        raises(TypeError, hash, foreign[0])
        raises(TypeError, Item)

    return one_round, [Item, ItemKind, ZolCommonError, stats_word, zero, truncated, one_byte,
                       u64_overflow, *made, *kinds, *encoded, *foreign,
                       *(type(record) for record in made)]

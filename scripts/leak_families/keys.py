"""Leak families of zol_python.common.state.keys."""
import copy

from leak_families.registry import family, raises, read_properties


@family(cost=2)
def keys():
    from zol_python.common import ProductSymbol, ZolCommonError
    from zol_python.common.state import keys as k
    from zol_python.h256 import H256

    trader, strategy, hash25 = "0x00" + "aa" * 20, "0x2576ebd1", "0x" + "ab" * 25
    symbol, name, epoch = ProductSymbol("ETHFH"), "main", 2**64 - 1
    made = [k.TraderKey(trader), k.StrategyKey(trader, strategy),
            k.PositionKey(trader, strategy, symbol), k.BookOrderKey("ETHP", hash25),
            k.PriceKey(symbol, hash25), k.InsuranceFundKey(), k.StatsKey(trader),
            k.SignerKey(trader), k.InsuranceFundContributionKey(trader), k.EpochMetadataKey(epoch)]
    words = [key.encode_key() for key in made]
    wrong = H256.from_bytes(bytes([13]) + bytes(31))
    stray = H256.from_bytes(bytes([3, 0xFF, 0xFF, 0xFF, 0xFF]) + bytes(27))
    bad_hex, short_hex = "0xzz", "0xabcd"

    def one_round():
        k.TraderKey(trader), k.StrategyKey(trader, strategy), k.PositionKey(trader, strategy, "ETHP")
        k.BookOrderKey(symbol, hash25), k.PriceKey("BTCP", hash25), k.InsuranceFundKey()
        k.StatsKey(trader), k.SignerKey(trader), k.InsuranceFundContributionKey(trader)
        k.EpochMetadataKey(epoch)
        for key, word in zip(made, words):
            cls = type(key)
            key.encode_key(), cls.decode_key(word), repr(key), hash(key), copy.deepcopy(key)
            key == key, key < key
            raises(ZolCommonError, cls.decode_key, wrong)
            raises(TypeError, cls.decode_key, trader)
        read_properties(*made)
        made[1].as_position_key(symbol), made[2].as_strategy_key(), made[6].as_trader_key()
        k.StrategyKey.generate_strategy_id_hash(name)
        raises(ZolCommonError, k.TraderKey, bad_hex)
        raises(ZolCommonError, k.TraderKey, short_hex)
        raises(ZolCommonError, k.StrategyKey, trader, hash25)
        raises(ZolCommonError, k.BookOrderKey, "ethp", hash25)
        raises(ZolCommonError, k.PositionKey.decode_key, stray)
        raises(ZolCommonError, k.StrategyKey.generate_strategy_id_hash, name * 8)
        raises(TypeError, k.TraderKey, epoch)
        raises(TypeError, made[1].as_position_key, "ETHP")
        raises(OverflowError, k.EpochMetadataKey, -1)
        raises(TypeError, k.EpochMetadataKey)

    return one_round, [ZolCommonError, trader, strategy, hash25, symbol, name, epoch, wrong, stray,
                       bad_hex, short_hex, *made, *words, *(type(key) for key in made)]


@family
def specs_keys():
    from datetime import datetime, timezone

    from zol_python.common import ZolCommonError
    from zol_python.common.specs import Quarter, SpecsKind
    from zol_python.common.state import TradableProductParameters
    from zol_python.common.state.keys import SpecsKey, TradableProductKey
    from zol_python.h256 import H256

    def word(data):
        return H256.from_bytes(bytes(data).ljust(32, b"\0"))

    futures = SpecsKey(SpecsKind.QuarterlyExpiryFuture, "ETHF{}")
    perpetual = SpecsKey(SpecsKind.SingleNamePerpetual, "ETHP")
    gateway = SpecsKey(SpecsKind.MarketGateway, "GW")
    june = TradableProductParameters.QuarterlyExpiryFuture(Quarter.June)
    made = [futures, perpetual, TradableProductKey(futures, june), TradableProductKey(perpetual)]
    words = [key.encode_key() for key in made]
    kind, name, too_long = SpecsKind.KYC, "gateway.example.org", "A" * 29
    no_symbol = TradableProductKey(SpecsKey(SpecsKind.SingleNamePerpetual, "not a symbol"))
    long_family = SpecsKey(SpecsKind.QuarterlyExpiryFuture, "ABCDEFGHIJKLMNOPQRSTF{}")
    at, naive = datetime(2025, 3, 21, 8, tzinfo=timezone.utc), datetime(2025, 1, 1)
    dictionary, wrong_variant = {"t": "QuarterlyExpiryFuture", "c": "June"}, {"t": "Perpetual"}
    other_kind = word(bytes([9, 0, 0, 4]) + b"ETHP")
    unknown_code = word(bytes([9, 0, 5, 0]))
    bad_cbor = word(bytes([12, 6, 0, 4]) + b"ETHP" + bytes([1, 0xF7]))
    broken_length = word(bytes([12, 3, 0, 4]) + b"ETHP\x01\xf6")

    def one_round():
        SpecsKey(kind, name), TradableProductKey(futures, june), TradableProductKey(gateway, None)
        for key, encoded in zip(made, words):
            cls = type(key)
            key.encode_key(), cls.decode_key(encoded), repr(key), hash(key), copy.deepcopy(key)
            key == key, key < key
        read_properties(*made)
        futures.current_tradable_products(at), gateway.current_tradable_products(at)
        futures.has_lifecycle(), gateway.has_lifecycle()
        made[2].as_product_symbol(), made[3].as_product_symbol()
        TradableProductParameters.QuarterlyExpiryFuture(Quarter.March).futures_quarter()
        TradableProductParameters.from_dict(dictionary), repr(june), hash(june)
        june == june, june < june
        raises(ZolCommonError, SpecsKey, kind, too_long)
        raises(TypeError, SpecsKey, name, name)
        raises(ZolCommonError, SpecsKey.decode_key, words[2])
        raises("InternalError", SpecsKey.decode_key, unknown_code)
        raises(TypeError, SpecsKey.decode_key, name)
        raises(ZolCommonError, long_family.current_tradable_products, at)
        raises(TypeError, futures.current_tradable_products, naive)
        raises(ZolCommonError, TradableProductKey.decode_key, other_kind)
        raises(ZolCommonError, TradableProductKey.decode_key, bad_cbor)
        raises("InternalError", TradableProductKey.decode_key, broken_length)
        raises("InternalError", no_symbol.as_product_symbol)
        raises(TypeError, TradableProductKey, name)
        raises(TypeError, TradableProductKey, futures, Quarter.June)
        raises(ValueError, TradableProductParameters.from_dict, wrong_variant)
        raises(TypeError, TradableProductParameters.from_dict, name)
        raises(TypeError, TradableProductParameters.QuarterlyExpiryFuture, 0)
        raises(TypeError, TradableProductParameters)

    return one_round, [SpecsKey, TradableProductKey, TradableProductParameters, ZolCommonError,
                       futures, perpetual, gateway, june, kind, name, too_long, no_symbol,
                       long_family, at, naive, dictionary, wrong_variant, other_kind, unknown_code,
                       bad_cbor, broken_length, *made, *words]

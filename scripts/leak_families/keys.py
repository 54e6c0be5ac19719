"""Leak families of zol_python.common.state.keys."""
import copy

from leak_families.registry import family, raises


@family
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
        made[1].trader_address, made[1].strategy_id_hash, made[2].symbol, made[3].order_hash
        made[4].index_price_hash, made[6].trader, made[9].epoch_id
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

    return one_round, [k.TraderKey, k.PositionKey, k.EpochMetadataKey, ZolCommonError, trader,
                       strategy, hash25, symbol, name, epoch, wrong, stray, bad_hex, short_hex,
                       *made, *words]
